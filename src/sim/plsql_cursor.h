#pragma once

#include <vector>

#include <QString>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim/plsql.h"

// Reading PL/SQL source token by token, with Oracle's compiler errors at
// the place reached: what the block, unit and trigger readers share.
namespace sirol::sim {

class PlsqlCursor {
protected:
    explicit PlsqlCursor(const QString& sql) : sql_(sql), t_(tokenize(sql)) {}

    const Token* at(size_t ahead = 0) const { return i_ + ahead < t_.size() ? &t_[i_ + ahead] : nullptr; }
    bool word(const char* w, size_t ahead = 0) const
    {
        const Token* t = at(ahead);
        return t && t->kind == TokenKind::Word && t->text == QLatin1String(w);
    }
    bool is(TokenKind kind, size_t ahead = 0) const
    {
        const Token* t = at(ahead);
        return t && t->kind == kind;
    }
    int offsetHere() const
    {
        if (const Token* t = at()) return t->offset;
        if (t_.empty()) return static_cast<int>(sql_.size());
        return t_.back().offset + static_cast<int>(t_.back().original.size());
    }
    void position(int offset, int& line, int& column) const
    {
        const QStringView before = QStringView(sql_).left(offset);
        line = static_cast<int>(before.count(u'\n')) + 1;
        column = offset - static_cast<int>(before.lastIndexOf(u'\n'));
    }
    db::DbError errorAt(int offset, const QString& message) const
    {
        int line = 0, column = 0;
        position(offset, line, column);
        return compileError(line, column, message);
    }
    [[noreturn]] void unexpected(const QString& expecting) const
    {
        const Token* t = at();
        const QString symbol = !t ? QStringLiteral("end-of-file") : t->kind == TokenKind::Word ? t->text : t->original;
        throw errorAt(offsetHere(), QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following:\n\n   %2")
                                        .arg(symbol, expecting));
    }
    [[noreturn]] void restriction(const QString& what) const
    {
        throw errorAt(offsetHere(), QStringLiteral("PLS-00999: implementation restriction (may be temporary) %1").arg(what));
    }
    void expect(TokenKind kind, const QString& expecting)
    {
        if (!is(kind)) unexpected(expecting);
        ++i_;
    }

    QString sql_;
    std::vector<Token> t_;
    size_t i_ = 0;
};

}  // namespace sirol::sim
