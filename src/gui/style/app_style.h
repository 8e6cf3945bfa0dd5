#pragma once

class QApplication;

// Dark theme, palette and the "Source" font family for the whole application.
void applyAppStyle(QApplication &app);
