#include "support/temp_dir.h"

#include <QDir>

namespace sirol::test {

namespace {
QString templatePath()
{
    const QString base = qEnvironmentVariable("SIROL_TEST_TMP");
    if (base.isEmpty() || !QDir().mkpath(base))
        return QDir::tempPath() + QStringLiteral("/sirol-test-XXXXXX");
    return base + QStringLiteral("/sirol-test-XXXXXX");
}
}  // namespace

TempFolder::TempFolder() : dir_(templatePath()) {}

}  // namespace sirol::test
