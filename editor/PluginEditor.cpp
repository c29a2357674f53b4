#include "PluginEditor.h"

#include "Layout.h"
#include "WindowEvents.h"
#include "panels/HostGuides.h"
#include "panels/MappingsPanel.h"
#include "status/StatusText.h"
#include "theme/Theme.h"

#include "BinaryData.h"
#include "editor/platform/DesktopLaunch.h"
#include "engine/Parameters.h"
#include "engine/platform/UiPrefs.h"

namespace
{
namespace colour = tuvo::theme::colour;
namespace layout = tuvo::ui::layout;
namespace font = tuvo::theme::font;
using tuvo::theme::font::outfit;

constexpr int noticeDurationTicks = 150;
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;

/** Whether the player lets Chordwell ask for updates (the switch in the footer). */
bool updateCheckIsOn()
{
    auto prefs = tuvo::ui::openUiPrefs();
    return prefs == nullptr || prefs->getBoolValue (tuvo::ui::prefs::checkForUpdates, true);
}

/** At most one update check a day for the user, whichever instance or run asks (the
    time of the last one is kept in the preferences that they all share), and none at
    all while the player switched it off. */
bool claimDailyUpdateCheck()
{
    auto prefs = tuvo::ui::openUiPrefs();
    if (prefs == nullptr)
        return true;

    if (! prefs->getBoolValue (tuvo::ui::prefs::checkForUpdates, true))
        return false;

    const auto now = juce::Time::currentTimeMillis();
    const auto last = prefs->getValue (tuvo::ui::prefs::lastUpdateCheck).getLargeIntValue();

    // A clock set back makes the last check lie in the future: it does not count.
    if (last > 0 && last <= now && now - last < dayMs)
        return false;

    prefs->setValue (tuvo::ui::prefs::lastUpdateCheck, juce::String (now));
    return true;
}

void styleLabel (juce::Label& label, const juce::String& text, juce::Font labelFont, juce::Colour textColour,
                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (labelFont);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setJustificationType (justification);
}

void setButtonText (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void setButtonColours (juce::Button& button, juce::Colour fill, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
}

void removeButtonColours (juce::Button& button)
{
    button.removeColour (juce::TextButton::buttonColourId);
    button.removeColour (juce::TextButton::textColourOffId);
}
} // namespace

//==============================================================================
ChordwellPluginAudioProcessorEditor::ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& p)
    : ChordwellPluginAudioProcessorEditor (p, tuvo::ui::EditorEnvironment::detect (p))
{
}

ChordwellPluginAudioProcessorEditor::ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& p,
                                                                          tuvo::ui::EditorEnvironment env)
    : juce::AudioProcessorEditor (p),
      keyIsDown ([] (juce::juce_wchar c) { return juce::KeyPress::isKeyCurrentlyDown ((int) c); }),
      chordwellProcessor (p),
      environment (std::move (env)),
      subtitleText (juce::String::fromUTF8 ("4-voice pitch harmonizer \xc2\xb7 CC 11\xe2\x80\x93"
                                            "14 \xc2\xb7 MIDI Learn")),
      inputMeter (colour::lime, colour::text),
      outputMeter (colour::text, colour::lime),
      lastLearnRevision (p.getLearnEngine().getRevision())
{
    setLookAndFeel (&lookAndFeel);
    // The tip's rounded corners show the window behind, and a click where the tip is
    // reaches the control under it.
    tooltipWindow.setOpaque (false);
    tooltipWindow.setInterceptsMouseClicks (false, false);
    setSize (layout::editorWidth, layout::editorHeight);
    // A fixed size: no wrapper or window may stretch the editor.
    setResizeLimits (layout::editorWidth, layout::editorHeight, layout::editorWidth, layout::editorHeight);

    logo = juce::ImageCache::getFromMemory (BinaryData::tuvo_logo_png, BinaryData::tuvo_logo_pngSize);

    // Header.
    styleLabel (brandLabel, "VELMORA", outfit (font::semiBold, 10.0f, 0.8f), colour::lime, juce::Justification::centredLeft);
    styleLabel (titleLabel, "CHORDWELL", outfit (font::extraBold, 24.0f, -1.0f), colour::text, juce::Justification::centredLeft);
    styleLabel (subtitleLabel, subtitleText, outfit (font::regular, 11.5f, 0.0f), colour::textMuted, juce::Justification::centredLeft);
    for (auto* label : { &brandLabel, &titleLabel, &subtitleLabel })
        addAndMakeVisible (*label);

    // Buttons.
    configureButton (setupGuidesButton, tuvo::ButtonStyle::quiet, "Open the Tuvo setup guides", [this] { openSetupGuides (environment.daw); });

    if (isStandalone())
    {
        configureButton (recButton, tuvo::ButtonStyle::standard, "Record what you hear (your instrument + harmonies) to a WAV in Music > Chordwell",
                         [this] { toggleRecording(); });
        updateRecButton();

        setupButton.setButtonText ("Audio & MIDI");
        configureButton (setupButton, tuvo::ButtonStyle::standard, "Choose your audio interface, input, outputs, MIDI devices and buffer size",
                         [this] { showAudioSettings(); });
    }
    else
    {
        configureButton (setupButton, tuvo::ButtonStyle::standard,
#if JUCE_MAC
                         "Step-by-step setup for Ableton Live and Logic Pro, with a live check of MIDI and audio",
#else
            "Step-by-step setup for Ardour, Reaper, Bitwig Studio, Carla or any LV2/VST3 host, with a live "
            "check of MIDI and audio",
#endif
                         [this] { if (onboardingPanel.isOpen()) closeOnboarding(); else openOnboarding(); });
    }

    configureButton (keysButton, tuvo::ButtonStyle::standard,
                     "Play notes from your computer keyboard: A W S E D F T G Y H U J K = C to C, Z / X = octave. "
                     "Use with Learn to map chords to keys.",
                     [this] { setTyping (! typingEnabled); });
    configureButton (learnButton, tuvo::ButtonStyle::standard,
                     "Arm MIDI Learn: set the knobs to a chord, click LEARN, then press a key/pad on your controller",
                     [this] { chordwellProcessor.getLearnEngine().toggleArmed(); });
    configureButton (mapsButton, tuvo::ButtonStyle::standard, "Show learned mappings", [this] { toggleMappingsPanel(); });
    configureButton (resetButton, tuvo::ButtonStyle::standard,
                     "Delete every learned chord (asks first); CC 11-14 then steer the four voices again",
                     [this] { askToResetLearnedMappings(); });
    configureButton (hearMeButton, tuvo::ButtonStyle::standard,
                     "On: your instrument always comes through at full volume, and the slider sets how loud the "
                     "harmonies are. Off: classic dry/wet mix.",
                     [this] { syncHearMe(); });
    hearMeButton.setClickingTogglesState (true);

    setButtonColours (updateButton, colour::amber, colour::bg);
    updateButton.setTooltip ("A new version of Chordwell is available. Click to open the download page.");
    updateButton.onClick = [this] {
        const auto address = chordwellProcessor.getUpdateChecker().getDownloadUrl();
        if (address.isNotEmpty() && ! tuvo::platform::openInBrowser (address))
            showNotice ("Couldn't open your browser. Download: " + address);
    };
    addChildComponent (updateButton);

    // Linux packages let the user say no to asking the network; a build may leave it out.
    if (tuvo::UpdateChecker::isBuiltIn())
    {
        configureButton (updateCheckButton, tuvo::ButtonStyle::quiet,
                         "Whether Chordwell asks tuvo.audio once a day for a newer release (for every Chordwell of yours)",
                         [this] {
                             setUpdateCheck (! updateCheckIsOn());
                             // Switched on: the check it was spared runs now (once a day still).
                             if (claimDailyUpdateCheck())
                                 chordwellProcessor.getUpdateChecker().triggerCheck();
                         });
        setUpdateCheck (updateCheckIsOn());
    }

    styleLabel (statusLabel, {}, outfit (font::regular, 12.0f, 0.0f), colour::textBody, juce::Justification::centredLeft);
    addAndMakeVisible (statusLabel);

    if (auto prefs = tuvo::ui::openUiPrefs())
        typingEnabled = prefs->getBoolValue (tuvo::ui::prefs::musicalTyping, false);

    // Mix row.
    setupGainKnob (inputGainSlider, inputGainLabel, "IN", tuvo::params::inputGain,
                   "Input volume: how loud your instrument comes in (-24 to +12 dB). Double-click for 0 dB.",
                   inputGainAttachment);
    setupGainKnob (outputGainSlider, outputGainLabel, "OUT", tuvo::params::outputGain,
                   "Output volume: how loud everything comes out (-24 to +12 dB). Double-click for 0 dB.",
                   outputGainAttachment);

    // Added first, so that its value box is made by this window's look and feel.
    addAndMakeVisible (dryWetSlider);
    dryWetSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    dryWetSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 22);
    dryWetSlider.setColour (juce::Slider::textBoxTextColourId, colour::lime);
    dryWetSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    dryWetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        chordwellProcessor.apvts, tuvo::params::dryWet, dryWetSlider);
    // The attachment installs the parameter's own texts; ours replace them.
    dryWetSlider.textFromValueFunction = [] (double value) { return tuvo::ui::dryWetText (value); };
    dryWetSlider.valueFromTextFunction = [] (const juce::String& text) { return tuvo::ui::dryWetValue (text); };
    dryWetSlider.updateText();
    styleLabel (dryWetLabel, "DRY / WET", outfit (font::semiBold, 11.0f, 0.8f), colour::text, juce::Justification::centredLeft);
    addAndMakeVisible (dryWetLabel);

    hearMeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        chordwellProcessor.apvts, tuvo::params::hearMe, hearMeButton);
    syncHearMe();

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    styleLabel (versionLabel, "Chordwell v" CHORDWELL_VERSION_STRING, outfit (font::regular, 10.5f, 0.0f), colour::textMuted,
                juce::Justification::centredLeft);
    addAndMakeVisible (versionLabel);

    setWantsKeyboardFocus (true);

    // Voice cards.
    for (int v = 0; v < tuvo::params::numVoices; ++v)
    {
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + v));
        setupVoiceUI (voices[(size_t) v], "VOICE " + letter, tuvo::params::intervals[(size_t) v], tuvo::params::mutes[(size_t) v]);
        intervalValues[(size_t) v] = chordwellProcessor.apvts.getRawParameterValue (tuvo::params::intervals[(size_t) v]);
        muteValues[(size_t) v] = chordwellProcessor.apvts.getRawParameterValue (tuvo::params::mutes[(size_t) v]);
    }

    if (claimDailyUpdateCheck())
        chordwellProcessor.getUpdateChecker().triggerCheck();

    if (auto prefs = tuvo::ui::openUiPrefs())
        firstRunPending = ! prefs->getBoolValue (isStandalone() ? tuvo::ui::prefs::standaloneAudioDone
                                                                : tuvo::ui::prefs::onboardingDone,
                                                 false);

    setTyping (typingEnabled);
    resized();
    startTimer (33);
}

ChordwellPluginAudioProcessorEditor::~ChordwellPluginAudioProcessorEditor()
{
    releaseTypingNotes();
    confirmPrompt.reset();
    onboardingPanel.closeNow();
    mappingsPanel.closeNow();
    setLookAndFeel (nullptr);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::configureButton (juce::TextButton& button, tuvo::ButtonStyle style, const juce::String& tooltip,
                                                           std::function<void()> onClick)
{
    tuvo::TuvoLookAndFeel::setStyle (button, style);
    button.setTooltip (tooltip);
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void ChordwellPluginAudioProcessorEditor::setupGainKnob (juce::Slider& slider, juce::Label& label, const juce::String& text,
                                                         const juce::String& parameterId, const juce::String& tooltip,
                                                         std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setPopupDisplayEnabled (true, true, this, 2000);
    slider.setTooltip (tooltip);
    addAndMakeVisible (slider);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (chordwellProcessor.apvts, parameterId, slider);
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.textFromValueFunction = [] (double value) { return tuvo::ui::gainText (value); };

    styleLabel (label, text, outfit (font::semiBold, 11.0f, 0.8f), colour::text, juce::Justification::centred);
    addAndMakeVisible (label);
}

void ChordwellPluginAudioProcessorEditor::setupVoiceUI (VoiceUI& card, const juce::String& title,
                                                        const juce::String& intervalId, const juce::String& muteId)
{
    styleLabel (card.nameLabel, title, outfit (font::semiBold, 10.0f, 0.8f), colour::textMuted, juce::Justification::centred);
    addAndMakeVisible (card.nameLabel);

    card.knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    card.knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    card.knob.setRange (-24.0, 24.0, 1.0);
    card.knob.setDoubleClickReturnValue (true, 0.0);
    card.knob.setTooltip ("Interval in semitones (-24 to +24). Double-click for unison. Also set by CC 11-14 from the Tapgrid "
                          "(Tuvo's controller) or any MIDI controller.");
    addAndMakeVisible (card.knob);
    card.intervalAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        chordwellProcessor.apvts, intervalId, card.knob);

    styleLabel (card.intervalLabel, "0", outfit (font::extraBold, 32.0f, -1.0f), colour::textDim, juce::Justification::centred);
    addAndMakeVisible (card.intervalLabel);
    styleLabel (card.intervalNameLabel, "unison", outfit (font::regular, 10.5f, 0.0f), colour::textMuted,
                juce::Justification::centred);
    addAndMakeVisible (card.intervalNameLabel);

    card.muteButton.setTooltip ("Silence this voice without changing its interval");
    addAndMakeVisible (card.muteButton);

    addAndMakeVisible (card.meter);
    card.muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        chordwellProcessor.apvts, muteId, card.muteButton);
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::resized()
{
    const int W = getWidth();
    const bool standalone = isStandalone();

    brandLabel.setBounds (layout::brandLabel());
    titleLabel.setBounds (layout::titleLabel());
    subtitleLabel.setBounds (layout::subtitleLabel());
    setupGuidesButton.setBounds (layout::setupGuidesButton (W));
    recButton.setBounds (layout::recButton (W));
    setupButton.setBounds (layout::setupButton (W, standalone));

    for (int i = 0; i < tuvo::params::numVoices; ++i)
    {
        auto& card = voices[(size_t) i];
        card.nameLabel.setBounds (layout::cardName (W, i));
        card.knob.setBounds (layout::cardKnob (W, i));
        card.meter.setBounds (layout::cardMeter (W, i));
        card.intervalLabel.setBounds (layout::cardInterval (W, i));
        card.intervalNameLabel.setBounds (layout::cardIntervalName (W, i));
        card.muteButton.setBounds (layout::cardMute (W, i));
    }

    resetButton.setBounds (layout::resetButton (W));
    mapsButton.setBounds (layout::mapsButton (W));
    learnButton.setBounds (layout::learnButton (W));
    keysButton.setBounds (layout::keysButton (W));
    statusLabel.setBounds (layout::statusLabel (W));

    mappingsPanel.layOut();
    onboardingPanel.layOut();
    audioMidiPanel.layOut();

    if (confirmPrompt != nullptr)
        confirmPrompt->setBounds (getLocalBounds());

    inputMeter.setBounds (layout::inputMeter());
    outputMeter.setBounds (layout::outputMeter (W));
    inputGainLabel.setBounds (layout::inputGainLabel());
    inputGainSlider.setBounds (layout::inputGainSlider());
    outputGainLabel.setBounds (layout::outputGainLabel (W));
    outputGainSlider.setBounds (layout::outputGainSlider (W));
    dryWetLabel.setBounds (layout::dryWetLabel());
    hearMeButton.setBounds (layout::hearMeButton (W));
    dryWetSlider.setBounds (layout::dryWetSlider (W));
    versionLabel.setBounds (layout::versionLabel());
    updateButton.setBounds (layout::updateButton (W));
    updateCheckButton.setBounds (layout::updateCheckButton (W));
}

void ChordwellPluginAudioProcessorEditor::afterThisEvent (std::function<void()> action)
{
    // A panel's own button may be what asks for it to close: the panel goes once that
    // click is over, and not at all if the editor went first.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ChordwellPluginAudioProcessorEditor> (this),
                                      action = std::move (action)] {
        if (safeThis != nullptr)
            action();
    });
}

tuvo::ui::DeviceState ChordwellPluginAudioProcessorEditor::deviceState() const
{
    auto* manager = isStandalone() && environment.deviceManager ? environment.deviceManager() : nullptr;
    if (manager == nullptr)
        return tuvo::ui::DeviceState::hosted;

    auto* device = manager->getCurrentAudioDevice();
    if (device == nullptr)
        return tuvo::ui::DeviceState::none;

    return device->isOpen() && device->isPlaying() ? tuvo::ui::DeviceState::running : tuvo::ui::DeviceState::stopped;
}

bool ChordwellPluginAudioProcessorEditor::anyPanelOpen() const noexcept
{
    return mappingsPanel.isOpen() || onboardingPanel.isOpen() || audioMidiPanel.isOpen();
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // A tick mostly repaints small areas (a meter, a chip): every layer below is drawn
    // only where the area to repaint reaches it.
    const int W = getWidth();

    g.fillAll (colour::bg);

    if (logo.isValid() && g.clipRegionIntersects (layout::logoSquare()))
    {
        const auto square = layout::logoSquare().toFloat();
        const float s = juce::jmax (square.getWidth() / (float) logo.getWidth(), square.getHeight() / (float) logo.getHeight());
        const auto target = juce::Rectangle<float> ((float) logo.getWidth() * s, (float) logo.getHeight() * s)
                                .withCentre (square.getCentre());
        g.drawImage (logo, target);
    }

    g.setColour (colour::border);
    g.fillRect (layout::headerDivider (W));

    const bool standalone = isStandalone();
    const bool pulse = midiPulseTicks > 0;
    int index = 0;
    for (const auto& chip : { tuvo::ui::midiChip (status, pulse, standalone), tuvo::ui::audioChip (status, standalone),
                              tuvo::ui::harmonyChip (status, standalone) })
    {
        const auto area = layout::chip (W, standalone, index++);
        if (g.clipRegionIntersects (area))
            drawChip (g, area, chip.title, chip.value, chip.colour, chip.active, chip.pulse);
    }

    // An open panel covers the cards (a flashing card would show at its edges).
    for (int i = 0; i < tuvo::params::numVoices && ! anyPanelOpen(); ++i)
        if (g.clipRegionIntersects (layout::cardArea (W, i)))
            paintCardBackground (g, i);

    if (g.clipRegionIntersects (layout::statusBar (W)))
        paintStatusBar (g);

    g.setColour (colour::border);
    g.fillRect (layout::footerDivider (W));
}

void ChordwellPluginAudioProcessorEditor::paintCardBackground (juce::Graphics& g, int i) const
{
    const int W = getWidth();
    const auto& card = voices[(size_t) i];
    const auto area = (card.flashTicks > 0 ? layout::cardFlashBackground (W, i) : layout::cardBackground (W, i)).toFloat();

    g.setColour (card.flashTicks > 0 ? colour::cardFlash : colour::card);
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (card.live ? colour::lime : colour::border);
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), 12.0f, 1.0f);

    const juce::Rectangle<float> badge (area.getX() + 10.0f, area.getY() + 10.0f, 18.0f, 18.0f);
    g.setColour (card.live ? colour::lime : colour::panel);
    g.fillRoundedRectangle (badge, 6.0f);
    g.setColour (card.live ? colour::bg : colour::textMuted);
    g.setFont (outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + i)),
                juce::Rectangle<int> ((int) area.getX() + 10, (int) area.getY() + 10, 18, 18), juce::Justification::centred);
}

void ChordwellPluginAudioProcessorEditor::paintStatusBar (juce::Graphics& g) const
{
    const int W = getWidth();
    const bool armed = chordwellProcessor.getLearnEngine().isArmed();

    g.setColour (colour::panel);
    g.fillRoundedRectangle (layout::statusBar (W).toFloat(), 6.0f);
    g.setColour (armed ? colour::lime : colour::border);
    g.drawRoundedRectangle (20.5f, 396.5f, (float) juce::jmax (W - 41, 0), 35.0f, 6.0f, 1.0f);

    if (armed || status.harmonyActive)
    {
        g.setColour (colour::lime);
        g.fillEllipse (32.0f, 410.0f, 8.0f, 8.0f);
    }
    else
    {
        g.setColour (colour::border);
        g.drawEllipse (32.5f, 410.5f, 7.0f, 7.0f, 1.5f);
    }
}

void ChordwellPluginAudioProcessorEditor::drawChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                                    const juce::String& value, juce::Colour chipColour, bool active,
                                                    bool pulse) const
{
    const float x = (float) area.getX(), y = (float) area.getY();
    const float w = (float) area.getWidth(), h = (float) area.getHeight();

    g.setColour (colour::panel);
    g.fillRoundedRectangle (area.toFloat(), 6.0f);
    g.setColour (chipColour == colour::lime && active ? colour::lime : colour::border);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    const juce::Point<float> marker (x + 16.0f, y + h / 2.0f);
    if (pulse)
    {
        g.setColour (colour::lime);
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (marker));
    }
    else if (active)
    {
        g.setColour (chipColour);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (marker));
    }
    else
    {
        g.setColour (colour::border);
        g.drawEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (marker), 1.5f);
    }

    g.setColour (colour::textMuted);
    g.setFont (outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText (title, area.getX() + 30, 92, area.getWidth() - 40, 14, juce::Justification::centredLeft, true);

    g.setColour (chipColour == colour::amber ? colour::amber : chipColour == colour::danger ? colour::danger
                                                                                            : colour::text);
    g.setFont (outfit (font::regular, 11.5f, 0.0f));
    // Never squeezed below 95 %: the texts are chosen to fit.
    g.drawFittedText (value, { area.getX() + 30, 108, area.getWidth() - 40, 16 }, juce::Justification::centredLeft, 1, 0.95f);
}

void ChordwellPluginAudioProcessorEditor::repaintMidiChip()
{
    repaint (layout::chip (getWidth(), isStandalone(), 0).getIntersection (getLocalBounds()));
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::timerCallback()
{
    bool repaintAll = false;
    const int W = getWidth();
    auto& engineStatus = chordwellProcessor.getStatus();
    auto& learnEngine = chordwellProcessor.getLearnEngine();

    // The engine's values, and whether it runs at all: the app's own device is watched
    // too, since a device that stopped leaves its last levels behind, which must not show.
    const double sampleRate = engineStatus.currentSampleRate.load();
    const bool bypassed = engineStatus.bypassed.load();
    const auto device = deviceState();
    const bool running = sampleRate > 0.0 && (device == tuvo::ui::DeviceState::hosted || device == tuvo::ui::DeviceState::running);

    // 1. Voice cards.
    int voicesLive = 0;
    for (int i = 0; i < tuvo::params::numVoices; ++i)
    {
        auto& card = voices[(size_t) i];
        const auto changes = tuvo::ui::updateVoiceCard (card, intervalValues[(size_t) i]->load(), muteValues[(size_t) i]->load(),
                                                        running ? engineStatus.voiceLevels[(size_t) i].load() : 0.0f,
                                                        card.knob.isMouseButtonDown());
        if (changes.card)
            repaint (layout::cardArea (W, i).getIntersection (getLocalBounds()));
        if (changes.knob)
            card.knob.repaint();
        if (changes.meter)
            card.meter.repaint();
        if (changes.liveChanged)
            repaintAll = true;
        if (card.live)
            ++voicesLive;
    }

    // 2-3. The input and output bars.
    const float inputLevel = running ? engineStatus.inputLevel.load() : 0.0f;

    if (inputMeter.advance (tuvo::ui::meterPosition (inputLevel)))
        inputMeter.repaint();
    if (outputMeter.advance (tuvo::ui::meterPosition (running ? engineStatus.outputLevel.load() : 0.0f)))
        outputMeter.repaint();

    // 4. Input presence.
    if (running)
        silentTicks = inputLevel > 0.0001f ? 0 : juce::jmin (silentTicks, 999) + 1;
    const bool inputPresent = running && silentTicks < 60;

    // 5. MIDI activity.
    if (engineStatus.midiActivity.exchange (false))
    {
        if (midiActivityTicks == 0)
            repaintAll = true;
        midiActivityTicks = 90;
        midiPulseTicks = 2;
        repaintMidiChip();
    }
    else if (midiActivityTicks > 0 && --midiActivityTicks == 0)
    {
        repaintAll = true;
    }

    if (midiPulseTicks > 0 && --midiPulseTicks == 0)
        repaintMidiChip();

    // 6-7. The last MIDI message.
    const std::array<int, 3> midiSeen { engineStatus.lastMidiCc.load(), engineStatus.lastMidiChannel.load(),
                                        engineStatus.lastMidiValue.load() };
    if (midiSeen != lastMidiSeen)
    {
        lastMidiSeen = midiSeen;
        repaintMidiChip();
    }

    // 8. The status record.
    tuvo::ui::StatusSnapshot next;
    next.midiSeenEarlier = midiSeen[1] >= 0;
    next.midiActive = midiActivityTicks > 0;
    next.lastMidiText = tuvo::ui::midiText (midiSeen[1], midiSeen[0], midiSeen[2]);
    next.sampleRate = sampleRate;
    next.blockSize = engineStatus.currentBlockSize.load();
    next.latencyMs = engineStatus.currentLatencyMs.load();
    if (running)
        next.audioInput = inputPresent;
    next.harmonyActive = ! bypassed && voicesLive > 0;
    next.voicesLive = voicesLive;
    next.device = device;

    const bool wasRunning = status.audioInput.has_value();
    if (next.harmonyActive != status.harmonyActive || next.voicesLive != status.voicesLive
        || std::abs (next.latencyMs - status.latencyMs) > 0.05 || std::abs (next.sampleRate - status.sampleRate) > 0.5
        || running != wasRunning || (running && wasRunning && next.audioInput != status.audioInput)
        || next.device != status.device)
        repaintAll = true;

    status = next;
    if (onboardingPanel.isOpen())
        onboardingPanel->setStatus (status);

    // 9. Bypass and learning, as last painted.
    const bool armed = learnEngine.isArmed();
    if (bypassed != shownBypassed)
    {
        shownBypassed = bypassed;
        repaintAll = true;
    }
    if (armed != shownLearnArmed)
    {
        shownLearnArmed = armed;
        repaintAll = true;
    }

    // 10. A mapping learned.
    if (engineStatus.mappingLearned.exchange (false))
    {
        mappedTicks = 60;
        repaintAll = true;
        if (mappingsPanel.isOpen())
            mappingsPanel->refresh();
    }
    if (mappedTicks > 0 && --mappedTicks == 0)
        repaintAll = true;

    // 11. The notice's lifetime.
    if (noticeTicks > 0 && --noticeTicks == 0)
    {
        noticeText.clear();
        repaintAll = true;
    }

    // 12. The Learn button and the status line.
    if (armed)
    {
        // Lit and dark in turn, 12 ticks (about 400 ms) each, from the tick it was armed.
        const bool lit = (learnBlinkTicks++ / 12) % 2 == 0;
        setButtonColours (learnButton, lit ? colour::lime : colour::panel, lit ? colour::bg : colour::text);
        setButtonText (learnButton, "Cancel");
    }
    else
    {
        learnBlinkTicks = 0;
        removeButtonColours (learnButton);
        setButtonText (learnButton, "Learn");
    }

    tuvo::ui::StatusLineInputs line;
    line.learnArmed = armed;
    line.notice = noticeText;
    line.recentlyMapped = mappedTicks > 0;
    line.typing = typingEnabled;
    line.typingOctave = typingOctave;
    line.bypassed = bypassed;
    line.device = device;
    if (! armed && noticeText.isEmpty() && mappedTicks == 0 && ! typingEnabled)
        line.tapgridControllerOverridden = tapgridControllerOverridden();

    const auto shown = tuvo::ui::statusLineFor (line);
    statusLabel.setText (shown.text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, shown.colour);

    // 13. The mapping list changed.
    const int revision = learnEngine.getRevision();
    if (revision != lastLearnRevision)
    {
        lastLearnRevision = revision;
        if (mappingsPanel.isOpen())
            mappingsPanel->refresh();
    }

    // 14. Changed mappings reach the shared file; when they cannot, the player hears it
    // once (for each new reason), not on every tick.
    chordwellProcessor.performGlobalSyncIfNeeded();
    if (const auto& problem = chordwellProcessor.getMappingStoreProblem(); problem != shownStoreProblem)
    {
        shownStoreProblem = problem;
        if (problem.isNotEmpty())
            showNotice ("Learned chords can't be saved: " + problem);
    }

    // 15. The first run.
    if (firstRunPending)
    {
        firstRunPending = false;

        if (isStandalone())
        {
            if (auto prefs = tuvo::ui::openUiPrefs())
                prefs->setValue (tuvo::ui::prefs::standaloneAudioDone, true);
            showAudioSettings();
        }
        else if (! onboardingPanel.isOpen() && ! mappingsPanel.isOpen())
        {
            openOnboarding();
        }
    }

    // 16. The elapsed time of a take; a take that can go on no longer (its file cannot be
    // written, the device stopped) is stopped, keeping what it holds, and says why.
    if (recButton.isVisible() && chordwellProcessor.getTakeRecorder().isRecording())
    {
        if (chordwellProcessor.getTakeRecorder().hasWriteFailed() || ! running)
            stopRecording();
        else
            updateRecButton();
    }

    // 17. The headphone warning.
    if (isStandalone() && ++speakerCheckTicks >= 30)
    {
        speakerCheckTicks = 0;
        updateSpeakerWarning();
    }

    // 18. The update button, then one whole repaint if the status changed.
    const bool updateAvailable = chordwellProcessor.getUpdateChecker().isUpdateAvailable();
    if (updateAvailable != updateButton.isVisible())
    {
        updateButton.setVisible (updateAvailable);
        repaint();
    }
    else if (repaintAll)
    {
        repaint();
    }

    // 19. Clicks and keys the window system has delivered but JUCE has not yet seen.
    // Last, so that what they do (a panel closed, say) never meets a tick half done.
    tuvo::ui::dispatchQueuedWindowEvents();
}

bool ChordwellPluginAudioProcessorEditor::tapgridControllerOverridden() const
{
    return chordwellProcessor.getLearnEngine().hasControlChangeTrigger (11, 14);
}

void ChordwellPluginAudioProcessorEditor::updateSpeakerWarning()
{
    bool speakers = false;

    if (environment.deviceManager)
        if (auto* manager = environment.deviceManager())
            if (auto* device = manager->getCurrentAudioDevice())
                speakers = tuvo::ui::isSpeakerOutput (device->getName());

    if (speakers == speakersDetected)
        return;

    speakersDetected = speakers;

    if (speakers)
    {
        subtitleLabel.setText (juce::String::fromUTF8 ("Use headphones \xe2\x80\x94 laptop speakers will feed back into the mic"),
                               juce::dontSendNotification);
        subtitleLabel.setColour (juce::Label::textColourId, colour::amber);
    }
    else
    {
        subtitleLabel.setText (subtitleText, juce::dontSendNotification);
        subtitleLabel.setColour (juce::Label::textColourId, colour::textMuted);
    }
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::updateRecButton()
{
    auto& recorder = chordwellProcessor.getTakeRecorder();
    const bool recording = recorder.isRecording();

    setButtonText (recButton, tuvo::ui::recButtonText (recording, recording ? recorder.getElapsedSeconds() : 0));

    if (recording)
        setButtonColours (recButton, colour::danger, colour::text);
    else
        removeButtonColours (recButton);
}

void ChordwellPluginAudioProcessorEditor::toggleRecording()
{
    auto& recorder = chordwellProcessor.getTakeRecorder();

    if (recorder.isRecording())
    {
        stopRecording();
        return;
    }

    // Recording needs sound coming: without a running device a take would stay empty.
    if (! status.audioInput.has_value())
    {
        showNotice ("Couldn't start recording. Check the audio device is running.");
        return;
    }

    if (recorder.startTake (chordwellProcessor.getSampleRate(), juce::jmax (1, chordwellProcessor.getTotalNumOutputChannels())) == juce::File())
    {
        if (recorder.getStartProblem() == tuvo::TakeRecorder::StartProblem::folderProblem)
            showNotice ("Couldn't start recording in " + recorder.getStartProblemDetail());
        else
            showNotice ("Couldn't start recording. Check the audio device is running.");
    }

    updateRecButton();
}

void ChordwellPluginAudioProcessorEditor::stopRecording()
{
    auto& recorder = chordwellProcessor.getTakeRecorder();
    const bool deviceGone = ! recorder.hasWriteFailed() && ! status.audioInput.has_value();
    const double seconds = (double) recorder.getSamplesWritten() / juce::jmax (1.0, chordwellProcessor.getSampleRate());
    const juce::File take (recorder.stopTake());
    const auto& stopped = recorder.getLastStop();

    if (stopped.writeFailed)
        showNotice (tuvo::ui::takeStoppedText (stopped.failure == "No space left on device", stopped.failure, stopped.seconds));
    else if (deviceGone && take.existsAsFile())
        showNotice ("The audio device stopped: take stopped at " + tuvo::ui::takeTimeText (seconds));
    else if (take.existsAsFile())
    {
        tuvo::platform::revealInFileManager (take);
        showNotice ("Saved: Music > Chordwell > " + take.getFileName());
    }

    updateRecButton();
}

void ChordwellPluginAudioProcessorEditor::syncHearMe()
{
    const bool on = hearMeButton.getToggleState();
    hearMeButton.setColour (juce::TextButton::buttonOnColourId, colour::lime);
    hearMeButton.setColour (juce::TextButton::textColourOnId, colour::bg);
    dryWetLabel.setText (on ? "HARMONY LEVEL" : "DRY / WET", juce::dontSendNotification);
}

void ChordwellPluginAudioProcessorEditor::showNotice (const juce::String& text)
{
    noticeText = text;
    noticeTicks = noticeDurationTicks;
    repaint();
}

void ChordwellPluginAudioProcessorEditor::setUpdateCheck (bool on)
{
    if (auto prefs = tuvo::ui::openUiPrefs())
        prefs->setValue (tuvo::ui::prefs::checkForUpdates, on);

    setButtonText (updateCheckButton, on ? "Update check: on" : "Update check: off");
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::openSetupGuides (std::optional<tuvo::ui::Daw> daw)
{
    const auto page = chordwellProcessor.getUpdateChecker().getEndpoints().websiteBase + "/pages/setup";
    const auto anchor = daw.has_value() ? tuvo::ui::guideAnchor (*daw) : juce::String ("before-you-start");

    if (! tuvo::platform::openInBrowser (page + "#" + anchor))
        showNotice ("Couldn't open your browser. Setup guides: " + page);
}

void ChordwellPluginAudioProcessorEditor::openOnboarding()
{
    if (onboardingPanel.isOpen())
        return;

    if (mappingsPanel.isOpen())
        closeMappingsPanel();

    onboardingPanel.open (environment.daw, environment.hostName);
    onboardingPanel->onDone = [this] { closeOnboarding(); };
    onboardingPanel->onOpenGuides = [this] (tuvo::ui::Daw daw) { openSetupGuides (daw); };
    onboardingPanel->setStatus (status);
    setButtonText (setupButton, "Back");
}

void ChordwellPluginAudioProcessorEditor::closeOnboarding()
{
    if (auto prefs = tuvo::ui::openUiPrefs())
        prefs->setValue (tuvo::ui::prefs::onboardingDone, true);

    onboardingPanel.closeAfterThisEvent ([this] { setButtonText (setupButton, "Setup"); });
}

void ChordwellPluginAudioProcessorEditor::showAudioSettings()
{
    if (audioMidiPanel.isOpen())
    {
        closeAudioSettings();
        return;
    }

    auto* manager = environment.deviceManager ? environment.deviceManager() : nullptr;
    if (manager == nullptr)
        return;

    if (onboardingPanel.isOpen())
        closeOnboarding();
    if (mappingsPanel.isOpen())
        closeMappingsPanel();

    audioMidiPanel.open (*manager);
    audioMidiPanel->listAppMidiInputs = environment.appMidiInputs;
    audioMidiPanel->enableAppMidiInput = environment.enableAppMidiInput;
    audioMidiPanel->rebuildMidiToggles();
    audioMidiPanel->resized();
    audioMidiPanel->onClose = [this] { closeAudioSettings(); };
    audioMidiPanel->onDeviceStateChanged = [this] {
        if (environment.saveDeviceState)
            environment.saveDeviceState();
    };
    setButtonText (setupButton, "Back");
}

void ChordwellPluginAudioProcessorEditor::closeAudioSettings()
{
    audioMidiPanel.closeAfterThisEvent ([this] { setButtonText (setupButton, "Audio & MIDI"); });
}

void ChordwellPluginAudioProcessorEditor::toggleMappingsPanel()
{
    if (mappingsPanel.isOpen())
    {
        closeMappingsPanel();
        return;
    }

    if (onboardingPanel.isOpen())
        closeOnboarding();

    mappingsPanel.open (*this);
    mappingsPanel->refresh();
    setButtonText (mapsButton, "Back");
}

void ChordwellPluginAudioProcessorEditor::closeMappingsPanel()
{
    mappingsPanel.closeAfterThisEvent ([this] { setButtonText (mapsButton, "Maps"); });
}

void ChordwellPluginAudioProcessorEditor::askToResetLearnedMappings()
{
    const int count = (int) chordwellProcessor.getLearnEngine().getMappings().size();

    if (count == 0)
    {
        resetLearnedMappings();
        return;
    }

    if (confirmPrompt != nullptr)
        return;

    confirmPrompt = std::make_unique<tuvo::ui::ConfirmPrompt> (
        tuvo::ui::deleteAllChordsQuestion (count),
        "They go from every Chordwell that shares your chord list.\nThis can't be undone.",
        "Delete");
    confirmPrompt->onCancel = [this] { closeConfirmPrompt(); };
    confirmPrompt->onConfirm = [this] {
        resetLearnedMappings();
        closeConfirmPrompt();
    };
    addAndMakeVisible (*confirmPrompt);
    confirmPrompt->setBounds (getLocalBounds());
    if (isShowing())
        confirmPrompt->grabKeyboardFocus();
}

void ChordwellPluginAudioProcessorEditor::closeConfirmPrompt()
{
    afterThisEvent ([this] {
        confirmPrompt.reset();
        if (isShowing())
            grabKeyboardFocus();
    });
}

void ChordwellPluginAudioProcessorEditor::resetLearnedMappings()
{
    chordwellProcessor.getLearnEngine().clearAll();
    chordwellProcessor.performGlobalSyncIfNeeded();
    if (mappingsPanel.isOpen())
        mappingsPanel->refresh();
}

//==============================================================================
void ChordwellPluginAudioProcessorEditor::setTyping (bool on)
{
    if (on)
    {
        setButtonColours (keysButton, colour::lime, colour::bg);
    }
    else
    {
        releaseTypingNotes();
        setButtonColours (keysButton, colour::card, colour::text);
    }

    typingEnabled = on;

    if (auto prefs = tuvo::ui::openUiPrefs())
        prefs->setValue (tuvo::ui::prefs::musicalTyping, on);

    // (A window not on screen yet gets the keyboard when it is shown.)
    if (on && isShowing())
        grabKeyboardFocus();
}

void ChordwellPluginAudioProcessorEditor::focusLost (FocusChangeType)
{
    // A key released in another window is never seen here: its note stops now.
    releaseTypingNotes();
}

void ChordwellPluginAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    if (! hasKeyboardFocus (true))
        releaseTypingNotes();
}

void ChordwellPluginAudioProcessorEditor::releaseTypingNotes()
{
    tuvo::ui::typing::releaseAll (heldTypingNotes, chordwellProcessor.keyboardState);
}

static bool textFieldHasFocus()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

bool ChordwellPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (typingEnabled && ! textFieldHasFocus() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown()
        && ! modifiers.isCommandDown())
    {
        const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());

        if (c == 'z' || c == 'x')
        {
            const int octave = tuvo::ui::typing::octaveAfter (c, typingOctave);
            if (octave != typingOctave)
            {
                releaseTypingNotes();
                typingOctave = octave;
            }
            return true;
        }

        if (tuvo::ui::typing::slotOf (c) >= 0)
            return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isAnyModifierKeyDown())
    {
        auto& learnEngine = chordwellProcessor.getLearnEngine();

        if (confirmPrompt != nullptr)
            closeConfirmPrompt();
        else if (learnEngine.isArmed())
            learnEngine.setArmed (false);
        else if (mappingsPanel.isOpen())
            closeMappingsPanel();
        else if (onboardingPanel.isOpen())
            closeOnboarding();
        else if (audioMidiPanel.isOpen())
            closeAudioSettings();
        else
            return false;

        return true;
    }

    return false;
}

bool ChordwellPluginAudioProcessorEditor::keyStateChanged (bool)
{
    if (! typingEnabled || textFieldHasFocus() || juce::ModifierKeys::currentModifiers.isCommandDown())
        return false;

    return tuvo::ui::typing::scanKeys (heldTypingNotes, typingOctave, keyIsDown, chordwellProcessor.keyboardState);
}
