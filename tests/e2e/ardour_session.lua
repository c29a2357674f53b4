-- Builds an Ardour session headless (ardour7-lua) and bounces Chordwell in it.
--
-- Environment: CHORDWELL_SESSION (a folder that does not exist yet), CHORDWELL_FORMAT
-- ("LV2" or "VST3"), CHORDWELL_PLUGIN (the LV2 URI or the VST3 class id).
--
-- A 440 Hz tone from Ardour's own SinGen plug-in is bounced into a region that starts at
-- sample 24000 of a mono track. Chordwell is inserted on that track; the track is bounced
-- twice over samples 0..144000: "dry" (Dry/Wet 0: the input alone, through the plug-in's
-- delay) and "wet" (Dry/Wet 100, voice A alone at +7). Prints "bounced <name> <file>"
-- for each file, and what Ardour reports as "latency <plug-in> <track>".

local folder = assert (os.getenv ("CHORDWELL_SESSION"))
local format = assert (os.getenv ("CHORDWELL_FORMAT"))
local id = assert (os.getenv ("CHORDWELL_PLUGIN"))

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = assert (create_session (folder, "chordwell", 48000), "no session")
local track = session:new_audio_track (1, 1, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()

-- The tone, as a region.
local singen = ARDOUR.LuaAPI.new_luaproc (session, "SinGen")
assert (not singen:isnil (), "no SinGen")
track:add_processor_by_index (singen, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (singen, 0, 440) -- Hz
ARDOUR.LuaAPI.set_processor_param (singen, 1, -12) -- dB
local tone = track:bounce_range (0, 96000, ARDOUR.InterThreadInfo (), track:main_outs (), false, "tone")
track:remove_processor (singen, nil, true)
track:playlist ():add_region (tone, Temporal.timepos_t (24000), 1, false, 0, 0, false)
print ("bounced tone " .. tone:source (0):to_filesource ():path ())

-- Chordwell.
local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
local plugin = ARDOUR.LuaAPI.new_plugin (session, id, assert (types[format]), "")
assert (not plugin:isnil (), "Ardour does not know " .. id)
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "Chordwell was not inserted")

-- The LV2's parameters are patch properties, which Ardour shows as property controls
-- with plain values; the VST3's are parameters normalised to 0..1.
local names = {
    LV2 = { mix = "property-urn:tuvo:chordwell:DRYWET", interval = "property-urn:tuvo:chordwell:INTERVAL_",
            mute = "property-urn:tuvo:chordwell:MUTE_" },
    VST3 = { mix = "Dry/Wet", interval = "Voice %s Interval", mute = "Mute Voice %s" },
}
local function control (name)
    local automatable = plugin:to_automatable ()
    for parameter in automatable:all_automatable_params ():iter () do
        local c = automatable:automation_control (parameter)
        if c:name () == name then return c end
    end
    error ("no control " .. name)
end
local function set (what, voice, value)
    local name = names[format][what]
    if voice then
        name = format == "LV2" and name .. voice or string.format (name, voice)
    end
    control (name):set_value (value, PBD.GroupControlDisposition.NoGroup)
end
local function mix (percent) set ("mix", nil, format == "LV2" and percent or percent / 100) end
local function interval (voice, semitones) set ("interval", voice, format == "LV2" and semitones or (semitones + 24) / 48) end
local function mute (voice, muted) set ("mute", voice, muted and 1 or 0) end

local function bounce (name)
    local region = track:bounce_range (0, 144000, ARDOUR.InterThreadInfo (), track:main_outs (), false, name)
    print ("bounced " .. name .. " " .. region:source (0):to_filesource ():path ())
end

-- A plug-in's latency reaches the track's a few process cycles after it is reported.
ARDOUR.LuaAPI.wait_for_process_callback (8, 2000)
print (string.format ("latency %d %d", plugin:signal_latency (), track:signal_latency ()))

mix (0)
bounce ("dry")

mix (100)
interval ("A", 7)
for _, voice in ipairs ({ "A", "B", "C", "D" }) do mute (voice, voice ~= "A") end
bounce ("wet")

session:save_state ("", false, false, false)
close_session ()
quit ()
