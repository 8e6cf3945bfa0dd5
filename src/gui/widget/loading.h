#pragma once

#include <QWidget>

class CircularSpinner;
class RootNavigator;
class NavigatorRoute;
class StText;
class FadingCircleSpinner;

// The busy overlay: an accent spinner in the middle of a window dimmed with
// black at 50 %. It refuses back navigation and barrier taps; only the
// workflow that opened it closes it.
class Loading : public QWidget
{
    Q_OBJECT
public:
    explicit Loading(QWidget *parent = nullptr);

    static NavigatorRoute *show(RootNavigator *navigator);

    CircularSpinner *spinner() const { return _spinner; }

private:
    CircularSpinner *_spinner;
};

// The firmware loading panel: a transparent box of the given size holding a
// fading-circle spinner and an empty caption. The caller shows it in a route
// of its own.
class LoadingDialog : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingDialog(int width, int height = 300, QWidget *parent = nullptr);

    FadingCircleSpinner *spinner() const { return _spinner; }
    StText *caption() const { return _caption; }

private:
    FadingCircleSpinner *_spinner;
    StText *_caption;
};
