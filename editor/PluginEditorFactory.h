#pragma once

namespace tuvo::ui
{
/** Lets every processor made from now on open the Chordwell window. The plug-in entry
    point calls it before it makes a processor. */
void installEditorFactory();
} // namespace tuvo::ui
