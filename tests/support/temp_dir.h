#pragma once

#include <QString>
#include <QTemporaryDir>

namespace sirol::test {

// A fresh folder removed at the end of the test; under $SIROL_TEST_TMP when
// that is set, so test files stay inside the build tree.
class TempFolder {
public:
    TempFolder();
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

}  // namespace sirol::test
