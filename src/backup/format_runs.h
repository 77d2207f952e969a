#pragma once

// The runs of the two table formats over a session: the SQL-script writer
// and runner, the sam-file writer and loader, each with its run log.

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace sirol::db {
class Connection;
}

namespace sirol::backup {

// The run log of the log box: texts appended at once, the feedback dots
// gathered and appended a batch at a time, the windows repainted meanwhile.
class RunLog {
public:
    explicit RunLog(std::function<void(const QString&)> append, std::function<void()> repaint = {});
    ~RunLog() { flush(); }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    void text(const QString& t);
    void dot();
    void flush();
    // "Backup : Production on …", the banner and, for a writer, the table line.
    void header(const QString& word, const QString& tableOrEmpty);

private:
    std::function<void(const QString&)> append_;
    std::function<void()> repaint_;
    int pending_ = 0;
    long long lastFlush_ = 0;
};

struct TableChoice {
    QString schema, table;
    QStringList columns;       // ticked, in list order
    bool allColumns = true;    // every column of the table is ticked
    QString filter;            // the WHERE text (writers)
    QString file;
    std::optional<QString> feedback, commit;  // the count boxes whose option is ticked
};

struct ScriptOptions {
    bool schemaPrefix = false;
};
struct SamOptions {
    QString separatorText;
    bool header = false;  // writer
};

// Each throws sirol::Error with the description to show. The writers keep
// an existing file when they fail or find no row.
void exportSqlScript(db::Connection& conn, const TableChoice& c, const ScriptOptions& o, RunLog& log);
void runSqlScript(db::Connection& conn, const QString& file, RunLog& log);
void exportSamFile(db::Connection& conn, const TableChoice& c, const SamOptions& o, RunLog& log);
void importSamFile(db::Connection& conn, const TableChoice& c, const SamOptions& o, RunLog& log);

}  // namespace sirol::backup
