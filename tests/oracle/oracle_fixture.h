#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"
#include "common/db/error.h"
#include "oracle/oracle.h"
#include "support/doubles.h"
#include "support/driver_test.h"
#include "support/temp_dir.h"

namespace sirol::test {

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// The oracle driver over the stand-in client library (SIROL_OCI_LIBRARY,
// set for the test executable) and a demo instance in a fresh folder.
class OracleTest : public DriverTest {
protected:
    OracleTest() { driver = oracle::makeDriver(); }

    // The description of the DbError the call raises, or "no error".
    template <class F>
    static QString errorOf(F&& f)
    {
        try {
            f();
        } catch (const db::DbError& e) {
            return e.description();
        }
        return QStringLiteral("no error");
    }

    static db::ExecResult call(db::DriverSession& s, const QString& name, std::vector<db::BoundParam>& params, int timeout = 0)
    {
        db::ExecOptions options;
        options.type = db::CommandType::StoredProcedure;
        options.timeoutSeconds = timeout;
        return s.execute(name, params, options);
    }

    // Hooks of the stand-in library, which the driver has loaded.
    static void* standin(const char* symbol)
    {
        void* lib = dlopen(SIROL_STANDIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        return lib ? dlsym(lib, symbol) : nullptr;
    }
    static int liveHandles()
    {
        auto* f = reinterpret_cast<int (*)()>(standin("sirolStandinLiveHandles"));
        return f ? f() : -1;
    }
    static QString lastStatement()
    {
        auto* f = reinterpret_cast<const char* (*)()>(standin("sirolStandinLastStatement"));
        return f ? QString::fromUtf8(f()) : QString();
    }

    TempFolder temp;
    ScopedSettings settings;
    ScopedEnv instance{"SIROL_STANDIN_INSTANCE", temp.path() + QStringLiteral("/demo")};
};

}  // namespace sirol::test
