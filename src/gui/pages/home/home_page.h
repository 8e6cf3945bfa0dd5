#pragma once

#include "provider/page_provider.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ConnectController;
class ConnectionStatusController;
class HomeGuideWidget;
class QTimer;
class QVBoxLayout;

// The application's only page: the guide column on the left, a thin divider,
// and the content area showing the page PageProvider names. It follows every
// change of the PageProvider, and it remembers the window size: the size
// reached once resizing has paused for the resize debounce is stored.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(PageProvider *pageProvider, QWidget *parent = nullptr);
    ~HomePage() override;

    HomeGuideWidget *guide() const { return _guide; }
    // The page in the content area, or null when PageProvider has none for the key.
    QWidget *currentContent() const { return _content; }
    std::optional<HomeContentEnum> currentContentKey() const;
    ConnectionStatusController *connectionStatus() const { return _connectionStatus; }
    ConnectController *connectController() const { return _connectController; }

    // Called on every change of the window size.
    void onWindowResize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    void _storeWindowSize();

    PageProvider *_pageProvider;
    ConnectionStatusController *_connectionStatus;
    ConnectController *_connectController;
    HomeGuideWidget *_guide;
    QVBoxLayout *_contentArea;
    QPointer<QWidget> _content;
    std::optional<HomeContentEnum> _contentKey;
    QPointer<QWidget> _watchedWindow;
    QTimer *_resizeTimer;
};

// The stand-in for the file manage page until that page is built: an empty
// area, so that the guide entry works without showing anything it cannot do.
class FileManagePlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit FileManagePlaceholder(QWidget *parent = nullptr);
};
