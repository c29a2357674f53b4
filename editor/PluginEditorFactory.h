#pragma once

namespace tuvo::ui
{
/** Lets every processor made from now on open the Chordwell window, whose update check
    then asks the network. The plug-in entry point calls it before it makes a processor;
    a program without a window (the renderer) links neither. */
void installEditorFactory();
} // namespace tuvo::ui
