#include "sim/seed.h"
#include "sim/seed_second_owner.h"

#include <QRegularExpression>
#include <QStringList>

#include "common/db/error.h"
#include "sim/dialect.h"

namespace sirol::sim {

const SeedUser* Seed::find(const QString& user) const
{
    for (const SeedUser& u : users)
        if (u.name.compare(user, Qt::CaseInsensitive) == 0) return &u;
    return nullptr;
}

namespace {

// The first default seed: the SCOTT tables.
QString firstDefaultSeed()
{
    return QStringLiteral(R"(# Seed of the Sirol demo instance.
# Each [user NAME] section gives a user's password, DBA right and the SQL
# that builds the schema when the instance is created.

[instance]
service = DEMO

[user SYSTEM]
password = MANAGER
dba = yes

[user SCOTT]
password = TIGER
dba = no
sql:
CREATE TABLE DEPT (
  DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,
  DNAME VARCHAR2(14),
  LOC VARCHAR2(13));
CREATE TABLE EMP (
  EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME VARCHAR2(10),
  JOB VARCHAR2(9),
  MGR NUMBER(4),
  HIREDATE DATE,
  SAL NUMBER(7,2),
  COMM NUMBER(7,2),
  DEPTNO NUMBER(2));
CREATE INDEX EMP_DEPTNO_IX ON EMP (DEPTNO);
CREATE TABLE BONUS (
  ENAME VARCHAR2(10),
  JOB VARCHAR2(9),
  SAL NUMBER,
  COMM NUMBER);
CREATE TABLE SALGRADE (
  GRADE NUMBER,
  LOSAL NUMBER,
  HISAL NUMBER);
INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO DEPT VALUES (30, 'SALES', 'CHICAGO');
INSERT INTO DEPT VALUES (40, 'OPERATIONS', 'BOSTON');
INSERT INTO EMP VALUES (7369, 'SMITH', 'CLERK', 7902, DATE '1980-12-17', 800, NULL, 20);
INSERT INTO EMP VALUES (7499, 'ALLEN', 'SALESMAN', 7698, DATE '1981-02-20', 1600, 300, 30);
INSERT INTO EMP VALUES (7521, 'WARD', 'SALESMAN', 7698, DATE '1981-02-22', 1250, 500, 30);
INSERT INTO EMP VALUES (7566, 'JONES', 'MANAGER', 7839, DATE '1981-04-02', 2975, NULL, 20);
INSERT INTO EMP VALUES (7654, 'MARTIN', 'SALESMAN', 7698, DATE '1981-09-28', 1250, 1400, 30);
INSERT INTO EMP VALUES (7698, 'BLAKE', 'MANAGER', 7839, DATE '1981-05-01', 2850, NULL, 30);
INSERT INTO EMP VALUES (7782, 'CLARK', 'MANAGER', 7839, DATE '1981-06-09', 2450, NULL, 10);
INSERT INTO EMP VALUES (7788, 'SCOTT', 'ANALYST', 7566, DATE '1987-04-19', 3000, NULL, 20);
INSERT INTO EMP VALUES (7839, 'KING', 'PRESIDENT', NULL, DATE '1981-11-17', 5000, NULL, 10);
INSERT INTO EMP VALUES (7844, 'TURNER', 'SALESMAN', 7698, DATE '1981-09-08', 1500, 0, 30);
INSERT INTO EMP VALUES (7876, 'ADAMS', 'CLERK', 7788, DATE '1987-05-23', 1100, NULL, 20);
INSERT INTO EMP VALUES (7900, 'JAMES', 'CLERK', 7698, DATE '1981-12-03', 950, NULL, 30);
INSERT INTO EMP VALUES (7902, 'FORD', 'ANALYST', 7566, DATE '1981-12-03', 3000, NULL, 20);
INSERT INTO EMP VALUES (7934, 'MILLER', 'CLERK', 7782, DATE '1982-01-23', 1300, NULL, 10);
INSERT INTO SALGRADE VALUES (1, 700, 1200);
INSERT INTO SALGRADE VALUES (2, 1201, 1400);
INSERT INTO SALGRADE VALUES (3, 1401, 2000);
INSERT INTO SALGRADE VALUES (4, 2001, 3000);
INSERT INTO SALGRADE VALUES (5, 3001, 9999);
)");
}

// The second: views, a sequence, a synonym, a cluster and stored programs.
QString secondDefaultSeed()
{
    return firstDefaultSeed() + QStringLiteral(R"(CREATE VIEW EMP_VIEW AS SELECT EMPNO, ENAME, JOB, DEPTNO FROM EMP;
CREATE VIEW DEPT_SUMMARY AS
  SELECT D.DEPTNO, D.DNAME, COUNT(E.EMPNO) EMPLOYEES, SUM(E.SAL) TOTAL_SAL
  FROM DEPT D, EMP E WHERE D.DEPTNO = E.DEPTNO(+) GROUP BY D.DEPTNO, D.DNAME;
CREATE SEQUENCE EMP_SEQ START WITH 8000 INCREMENT BY 1 NOCACHE;
CREATE SYNONYM EMPLOYEES FOR EMP;
CREATE CLUSTER EMP_DEPT_CLUSTER (DEPTNO NUMBER(2)) SIZE 512;
CREATE OR REPLACE PROCEDURE RAISE_SALARY (P_EMPNO IN NUMBER, P_PCT IN NUMBER) AS
BEGIN
  UPDATE EMP SET SAL = SAL * (1 + P_PCT / 100) WHERE EMPNO = P_EMPNO;
END RAISE_SALARY;
/
CREATE OR REPLACE FUNCTION ANNUAL_SALARY (P_EMPNO IN NUMBER) RETURN NUMBER AS
  V_SAL NUMBER;
BEGIN
  SELECT SAL * 12 + NVL(COMM, 0) INTO V_SAL FROM EMP WHERE EMPNO = P_EMPNO;
  RETURN V_SAL;
END ANNUAL_SALARY;
/
CREATE OR REPLACE TRIGGER EMP_BIU BEFORE INSERT OR UPDATE ON EMP FOR EACH ROW
BEGIN
  :NEW.ENAME := UPPER(:NEW.ENAME);
END;
/
)");
}

// Accounts for index and storage management.
QString accountsSeed()
{
    return QStringLiteral(R"(
[user HR_ARCHIVE]
# A locked account that still owns indexes, one of them in the INDX
# tablespace; GUEST below is an open account without any index.
password = archive
dba = no
locked = yes
sql:
CREATE TABLE REGIONS (
  REGION_ID NUMBER CONSTRAINT REG_ID_PK PRIMARY KEY,
  REGION_NAME VARCHAR2(25));
CREATE INDEX REGIONS_NAME_IX ON REGIONS (REGION_NAME) TABLESPACE INDX;
INSERT INTO REGIONS VALUES (1, 'Europe');
INSERT INTO REGIONS VALUES (2, 'Americas');
INSERT INTO REGIONS VALUES (3, 'Asia');
INSERT INTO REGIONS VALUES (4, 'Middle East and Africa');

[user GUEST]
password = guest
dba = no
sql:
CREATE TABLE NOTES (
  NOTE_TEXT VARCHAR2(200));
INSERT INTO NOTES VALUES ('Welcome to the demo instance.');
)");
}

}  // namespace

QString thirdDefaultSeed()
{
    // Passwords as the standard scripts give them on a server with case-sensitive passwords.
    QString text = secondDefaultSeed();
    text.replace(QStringLiteral("password = MANAGER\n"), QStringLiteral("password = manager\n"));
    text.replace(QStringLiteral("password = TIGER\n"), QStringLiteral("password = tiger\n"));
    // EMP.DEPTNO references DEPT, as in the standard SCOTT schema
    text.replace(QStringLiteral("  DEPTNO NUMBER(2));\nCREATE INDEX EMP_DEPTNO_IX"),
                 QStringLiteral("  DEPTNO NUMBER(2) CONSTRAINT FK_DEPTNO REFERENCES DEPT);\nCREATE INDEX EMP_DEPTNO_IX"));
    return text + accountsSeed();
}

std::vector<QString> earlierDefaultSeedTexts() { return {firstDefaultSeed(), secondDefaultSeed(), thirdDefaultSeed()}; }

QString defaultSeedText() { return thirdDefaultSeed() + seedOfSecondOwner(); }

QString seedAmendment(const QString& statement)
{
    // what an instance seeded before a statement changed runs in its place
    static const QString emp = [] {
        for (const QString& st : splitScript(defaultSeedText()))
            if (st.startsWith(QStringLiteral("CREATE TABLE EMP "))) return st;
        return QString();
    }();
    if (statement == emp) return QStringLiteral("ALTER TABLE EMP ADD CONSTRAINT FK_DEPTNO FOREIGN KEY (DEPTNO) REFERENCES DEPT");
    return statement;
}

QStringList seedUpgradeStatements(const QString& user)
{
    // EMP is built again by its new foreign key; the others by a change that keeps them as they are
    if (user != u"SCOTT") return {};
    return {QStringLiteral("ALTER TABLE DEPT MODIFY (DNAME VARCHAR2(14))"), QStringLiteral("ALTER TABLE BONUS MODIFY (ENAME VARCHAR2(10))"),
            QStringLiteral("ALTER TABLE SALGRADE MODIFY (GRADE NUMBER)")};
}

QString withPasswordsOf(const QString& text, const Seed& seed)
{
    static const QRegularExpression section(QStringLiteral("^\\[\\s*user\\s+(\\S+)\\s*\\]\\s*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression password(QStringLiteral("^(\\s*password\\s*=\\s*).*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList lines = text.split(u'\n');
    const SeedUser* user = nullptr;
    bool inSql = false;
    for (QString& line : lines) {
        if (line.startsWith(u'[')) {
            const auto m = section.match(line);
            user = m.hasMatch() ? seed.find(m.captured(1)) : nullptr;
            inSql = false;
        } else if (line.trimmed().compare(QStringLiteral("sql:"), Qt::CaseInsensitive) == 0) {
            inSql = true;
        } else if (user && !inSql) {
            if (const auto m = password.match(line); m.hasMatch()) line = m.captured(1) + user->password;
        }
    }
    return lines.join(u'\n');
}

namespace {

[[noreturn]] void malformed(int line, const QString& why)
{
    throw db::DbError(QStringLiteral("Demo instance seed, line %1: %2").arg(line).arg(why));
}

}  // namespace

Seed parseSeed(const QString& text)
{
    // Names become file and database names, so only plain identifiers pass.
    static const QRegularExpression userName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    static const QRegularExpression section(QStringLiteral("^\\[\\s*(instance|user\\s+(\\S+))\\s*\\]\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    Seed seed;
    SeedUser* user = nullptr;
    bool inInstance = false;
    bool inSql = false;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        const int no = i + 1;
        if (line.startsWith(u'[')) {
            const auto m = section.match(line);
            if (!m.hasMatch()) malformed(no, QStringLiteral("unknown section"));
            inSql = false;
            inInstance = m.captured(2).isEmpty();
            user = nullptr;
            if (inInstance) continue;
            const QString name = m.captured(2).toUpper();
            if (!userName.match(name).hasMatch() || name == u"SYS" || name == u"MAIN" || name == u"TEMP")
                malformed(no, QStringLiteral("unusable user name"));
            if (seed.find(name)) malformed(no, QStringLiteral("user listed twice"));
            seed.users.push_back(SeedUser{name, {}, false, {}, false});
            user = &seed.users.back();
            continue;
        }
        if (inSql) {
            user->sql += line + u'\n';
            continue;
        }
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u'#')) continue;
        if (user && t.compare(QStringLiteral("sql:"), Qt::CaseInsensitive) == 0) {
            inSql = true;
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0) malformed(no, QStringLiteral("expected key = value"));
        const QString key = t.left(eq).trimmed().toLower();
        const QString value = t.mid(eq + 1).trimmed();
        if (inInstance && key == u"service") {
            seed.service = value.toUpper();
        } else if (inInstance && key == u"shared_pool_size") {
            bool ok = false;
            seed.sharedPoolSize = value.toLongLong(&ok);
            if (!ok || seed.sharedPoolSize < 0) malformed(no, QStringLiteral("shared_pool_size takes a number of bytes"));
        } else if (user && key == u"password") {
            user->password = value;
        } else if (user && key == u"dba") {
            user->dba = value.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
        } else if (user && key == u"locked") {
            user->locked = value.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
        } else {
            malformed(no, QStringLiteral("unknown key"));
        }
    }
    if (seed.users.empty()) malformed(lines.size(), QStringLiteral("no users"));
    if (seed.users.size() > 10) malformed(lines.size(), QStringLiteral("more than 10 users"));
    if (seed.service.isEmpty()) seed.service = QStringLiteral("DEMO");
    return seed;
}

}  // namespace sirol::sim
