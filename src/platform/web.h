#pragma once

#include <memory>

#include <QString>

namespace sirol {

// Opens a web address in the user's browser ("Open" verb of the shell).
class WebOpener {
public:
    virtual ~WebOpener() = default;
    virtual bool open(const QString& address) = 0;
};

WebOpener& webOpener();
void setWebOpener(std::unique_ptr<WebOpener> opener);  // null restores the desktop one

}  // namespace sirol
