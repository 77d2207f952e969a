#include "backup/utility_command.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace sirol::backup {

namespace {

const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");

QString yn(bool b) { return b ? kYes : kNo; }

std::optional<QString> quotedUnlessPlain(const QString& name, const QRegularExpression& plain)
{
    if (name.contains(u'"')) return std::nullopt;
    if (plain.match(name).hasMatch()) return name;
    return u'"' + name + u'"';
}

// "(A,B)" from names, each made safe by nameOf; nullopt names the refused one.
std::variant<QString, QString> nameList(const QStringList& names, std::optional<QString> (*nameOf)(const QString&))
{
    QStringList out;
    for (const QString& n : names) {
        const auto safe = nameOf(n);
        if (!safe) return std::variant<QString, QString>(std::in_place_index<1>, n);
        out << *safe;
    }
    return std::variant<QString, QString>(std::in_place_index<0>, u'(' + out.join(u',') + u')');
}

UserError quoteRefused(const QString& name)
{
    return {QStringLiteral("The name %1 holds a double quote and cannot be given to the utility.").arg(name)};
}

bool unsafeText(const QString& s)
{
    return s.contains(u'"') || s.contains(u'\'') || s.contains(u'\r') || s.contains(u'\n');
}

// The checks every run makes once its parameters are built.
std::optional<UserError> commonChecks(const QString& logon, const QString& file, const std::optional<QString>& buffer,
                                      const std::optional<QString>& feedback, bool logTicked, const QString& logName)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    if (buffer && !digits.match(*buffer).hasMatch())
        return UserError{QStringLiteral("The Buffer box must hold digits only.")};
    if (feedback && !digits.match(*feedback).hasMatch())
        return UserError{QStringLiteral("The Feedback box must hold digits only.")};
    if (logTicked && logName.isEmpty()) return UserError{QStringLiteral("저장할 파일 이름을 지정하세요!"), true};
    if (unsafeText(logon))
        return UserError{QStringLiteral("The logon holds a quote or a line break, which the utility cannot take.")};
    if (unsafeText(file) || (logTicked && unsafeText(logName)))
        return UserError{QStringLiteral("The file name holds a quote or a line break, which the utility cannot take.")};
    if (logTicked && sameFile(logName, file))
        return UserError{QStringLiteral("The log file cannot be the dump file itself.")};
    return std::nullopt;
}

}  // namespace

QString UtilityCommand::text(const std::vector<Param>& params)
{
    QString out;
    for (const Param& p : params) out += u' ' + p.key + u'=' + p.value;
    return out;
}

QString UtilityCommand::head() const
{
    return word + QStringLiteral(" USERID=") + logon + QStringLiteral(" FILE='") + file + u'\'';
}

QString UtilityCommand::commandLine() const
{
    return head() + text(scope) + text(rows) + logPart() + text(feedback);
}

QStringList UtilityCommand::parameterLines(const QString& logPath) const
{
    QStringList out;
    out << QStringLiteral("USERID=\"") + logon + u'"';
    out << QStringLiteral("FILE='") + file + u'\'';
    for (const auto* part : {&scope, &rows})
        for (const Param& p : *part) out << p.key + u'=' + p.value;
    out << QStringLiteral("LOG='") + logPath + u'\'';
    for (const Param& p : feedback) out << p.key + u'=' + p.value;
    return out;
}

QString maskedCommand(const QString& word, const QString& userUpper, const QString& serviceUpper, const QString& file)
{
    QString out = word + QStringLiteral(" USERID=") + userUpper + QStringLiteral("/****");
    if (!serviceUpper.isEmpty()) out += u'@' + serviceUpper;
    return out + QStringLiteral(" FILE='") + file + u'\'';
}

std::optional<QString> catalogueName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    return quotedUnlessPlain(name, plain);
}

std::optional<QString> typedName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    return quotedUnlessPlain(name, plain);
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

BuiltCommand buildExport(const ExportOptions& o)
{
    UtilityCommand c;
    c.word = QStringLiteral("EXP");
    c.logon = o.logon;
    c.file = o.file;
    using Scope = ExportOptions::Scope;
    if (o.scope == Scope::Full) {
        c.scope.push_back({QStringLiteral("FULL"), kYes});
        for (const char* t : {"COMPLETE", "INCREMENTAL", "CUMULATIVE"})
            if (o.fullType == QLatin1String(t)) c.scope.push_back({QStringLiteral("INCTYPE"), o.fullType});
    } else {
        const bool owners = o.scope == Scope::Owner;
        const QStringList& names = owners ? o.owners : o.tables;
        if (names.isEmpty())
            return UserError{owners ? QStringLiteral("Owner명을 하나이상 선택해야합니다.")
                                    : QStringLiteral("TABLES명을 하나이상 선택해야합니다.")};
        const auto list = nameList(names, &catalogueName);
        if (list.index() == 1) return quoteRefused(std::get<1>(list));
        c.scope.push_back({owners ? QStringLiteral("OWNER") : QStringLiteral("TABLES"), std::get<0>(list)});
    }
    c.scope.push_back({QStringLiteral("COMPRESS"), yn(o.compress)});
    c.scope.push_back({QStringLiteral("GRANTS"), yn(o.grants)});
    c.scope.push_back({QStringLiteral("INDEXES"), yn(o.indexes)});
    c.scope.push_back({QStringLiteral("DIRECT"), yn(o.direct)});
    c.scope.push_back({QStringLiteral("TRIGGERS"), yn(o.triggers)});
    c.scope.push_back({QStringLiteral("CONSTRAINTS"), yn(o.constraints)});
    c.rows.push_back({QStringLiteral("ROWS"), yn(o.rows)});
    c.rows.push_back({QStringLiteral("CONSISTENT"), yn(o.consistent)});
    if (o.buffer) c.rows.push_back({QStringLiteral("BUFFER"), *o.buffer});
    if (o.feedback) c.feedback.push_back({QStringLiteral("FEEDBACK"), *o.feedback});
    if (o.statisticsEstimate)
        c.feedback.push_back({QStringLiteral("STATISTICS"), *o.statisticsEstimate ? QStringLiteral("ESTIMATE")
                                                                                  : QStringLiteral("COMPUTE")});
    if (auto e = commonChecks(o.logon, o.file, o.buffer, o.feedback, o.logTicked, o.logName)) return *e;
    return c;
}

BuiltCommand buildImport(const ImportOptions& o)
{
    UtilityCommand c;
    c.word = QStringLiteral("IMP");
    c.logon = o.logon;
    c.file = o.file;
    if (o.full) {
        c.scope.push_back({QStringLiteral("FULL"), kYes});
    } else {
        // Row by row, so that the n-th source always pairs with the n-th target.
        QStringList from, to;
        for (size_t i = 0; i < o.users.size(); ++i) {
            const auto& [source, target] = o.users[i];
            if (source.isEmpty() && target.isEmpty()) continue;
            if (source.isEmpty())
                return UserError{QStringLiteral("Row %1 of the user grid has a To User without a From User.").arg(i + 1)};
            from << source;
            to << (target.isEmpty() ? source : target);
        }
        QStringList tables;
        for (const QString& t : o.tables)
            if (!t.isEmpty()) tables << t;
        const std::pair<const char*, const QStringList*> lists[] = {{"FROMUSER", &from}, {"TOUSER", &to}, {"TABLES", &tables}};
        for (const auto& [key, names] : lists) {
            if (names->isEmpty()) continue;
            const auto list = nameList(*names, &typedName);
            if (list.index() == 1) return quoteRefused(std::get<1>(list));
            c.scope.push_back({QLatin1String(key), std::get<0>(list)});
        }
    }
    c.scope.push_back({QStringLiteral("IGNORE"), yn(o.ignore)});
    c.scope.push_back({QStringLiteral("GRANTS"), yn(o.grants)});
    c.scope.push_back({QStringLiteral("INDEXES"), yn(o.indexes)});
    c.scope.push_back({QStringLiteral("COMMIT"), yn(o.commit)});
    c.rows.push_back({QStringLiteral("ROWS"), yn(o.rows)});
    c.rows.push_back({QStringLiteral("CONSTRAINTS"), yn(o.constraints)});
    c.rows.push_back({QStringLiteral("SKIP_UNUSABLE_INDEXES"), yn(o.skipUnusable)});
    if (o.buffer) c.rows.push_back({QStringLiteral("BUFFER"), *o.buffer});
    if (o.feedback) c.feedback.push_back({QStringLiteral("FEEDBACK"), *o.feedback});
    if (o.inctypeSystem)
        c.feedback.push_back({QStringLiteral("INCTYPE"), *o.inctypeSystem ? QStringLiteral("SYSTEM") : QStringLiteral("RESTORE")});
    if (auto e = commonChecks(o.logon, o.file, o.buffer, o.feedback, o.logTicked, o.logName)) return *e;
    return c;
}

}  // namespace sirol::backup
