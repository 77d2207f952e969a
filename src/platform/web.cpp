#include "platform/web.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/service_slot.h"

namespace sirol {

namespace {

class DesktopWebOpener final : public WebOpener {
public:
    bool open(const QString& address) override
    {
        // Only web addresses: a file or program name must never be handed to
        // the desktop's "open" action from here.
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
            return false;
        return QDesktopServices::openUrl(url);
    }
};

constinit ServiceSlot<WebOpener, DesktopWebOpener> g_opener;

}  // namespace

WebOpener& webOpener() { return g_opener.get(); }
void setWebOpener(std::unique_ptr<WebOpener> opener) { g_opener.set(std::move(opener)); }

}  // namespace sirol
