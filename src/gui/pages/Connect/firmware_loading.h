#pragma once

#include <QString>

class NavigatorRoute;

// The firmware loading panel (LoadingDialog, the window's width less the guide
// column's 180 by 300, over the content area, with its caption under the
// spinner) in a route of its own that a tap outside does not close; with
// allowBack false the back gesture does not either. Null without a root
// navigator.
// caption: one line saying what the panel waits for.
NavigatorRoute *showFirmwareLoadingPanel(bool allowBack, const QString &caption);

// Closes the topmost route when it holds the firmware loading panel; a dialog
// that someone else opened stays. True when one was closed.
bool closeTopLoadingRoute();
