#pragma once

class NavigatorRoute;

// The firmware loading panel (LoadingDialog, the window's width less 180 by 300)
// in a route of its own that a tap outside does not close; with allowBack false
// the back gesture does not either. Null without a root navigator.
NavigatorRoute *showFirmwareLoadingPanel(bool allowBack);

// Closes the topmost route when it holds the firmware loading panel; a dialog
// that someone else opened stays. True when one was closed.
bool closeTopLoadingRoute();
