#pragma once

/*  When Chordwell asks for a newer release: never while the player has switched it off
    (the switch in the footer), and at most once a day for the user, whichever instance or
    run asks (the time of the last check is kept in the preferences they all share).
    Message thread.
*/
namespace tuvo::ui::updates
{
/** Whether the player lets Chordwell ask for updates. */
bool isOn();
/** The footer's switch: on or off, remembered for every instance. */
void setOn (bool on);
/** True when a check may run now, which then counts as today's; false while the switch
    is off or a check ran in the last 24 hours. */
bool claimDailyCheck();
} // namespace tuvo::ui::updates
