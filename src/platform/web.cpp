#include "platform/web.h"

#include <QDesktopServices>
#include <QUrl>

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

std::unique_ptr<WebOpener>& slot()
{
    static std::unique_ptr<WebOpener> w;
    return w;
}

}  // namespace

WebOpener& webOpener()
{
    auto& w = slot();
    if (!w)
        w = std::make_unique<DesktopWebOpener>();
    return *w;
}

void setWebOpener(std::unique_ptr<WebOpener> opener) { slot() = std::move(opener); }

}  // namespace sirol
