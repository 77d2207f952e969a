#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "oracle/logging/call_log.h"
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
// set for the test executable, names it or the logging library that passes
// the calls on to it) and a demo instance in a fresh folder. Each test's
// calls are held against the rules of a real client when they are logged.
class OracleTest : public DriverTest {
protected:
    OracleTest()
    {
        driver = oracle::makeDriver();
        clearLoggedCalls();
        hook<void (*)()>("sirolStandinReset", [](auto f) { f(); });
    }
    ~OracleTest() override { hook<void (*)()>("sirolStandinReset", [](auto f) { f(); }); }

    void TearDown() override { EXPECT_EQ(callFaults(loggedCalls()), QStringList()); }

    // Calls a hook of the stand-in library when it is loaded.
    template <class F, class Use>
    static void hook(const char* symbol, Use use)
    {
        if (auto* f = reinterpret_cast<F>(standin(symbol))) use(f);
    }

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
    static QString dateFormat()
    {
        auto* f = reinterpret_cast<const char* (*)()>(standin("sirolStandinDateFormat"));
        return f ? QString::fromUtf8(f()) : QString();
    }
    // The stand-in is loaded at the first logon: these need it.
    static void failNext(const char* call, int code)
    {
        reinterpret_cast<void (*)(const char*, int)>(loadedStandin("sirolStandinFailNext"))(call, code);
    }
    static void passwordWarning(const char* user, int days)
    {
        reinterpret_cast<void (*)(const char*, int)>(loadedStandin("sirolStandinPasswordWarning"))(user, days);
    }
    static void describeAs(const char* column, int type, int size, int csform = 1, const char* typeName = nullptr)
    {
        reinterpret_cast<void (*)(const char*, int, int, int, const char*)>(loadedStandin("sirolStandinDescribeAs"))(
            column, type, size, csform, typeName);
    }
    static void fetchDelay(int ms) { reinterpret_cast<void (*)(int)>(loadedStandin("sirolStandinFetchDelay"))(ms); }
    static void* loadedStandin(const char* symbol)
    {
        void* f = standin(symbol);
        if (!f) throw std::runtime_error(std::string(symbol) + ": log on first, so that the stand-in is loaded");
        return f;
    }

    TempFolder temp;
    ScopedSettings settings;
    ScopedEnv instance{"SIROL_STANDIN_INSTANCE", temp.path() + QStringLiteral("/demo")};
};

}  // namespace sirol::test
