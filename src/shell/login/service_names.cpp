#include "shell/login/service_names.h"

#include <QStringDecoder>

#include "common/text_file.h"

namespace sirol {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'
           || c == QChar(0xFEFF);
}

class Reader {
public:
    explicit Reader(QStringView text)
        : text_(text)
    {
    }

    QStringList names()
    {
        QStringList result;
        while (skipBlanksAndComments()) {
            QStringList entry;
            if (!readNames(entry) || !readValue())
                break;
            result += entry;
        }
        return result;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    QChar peek() const { return text_[pos_]; }

    void skipComment()
    {
        while (!atEnd() && peek() != u'\n' && peek() != u'\r')
            ++pos_;
    }

    // Skips blanks, line ends and comments; false at the end of the text.
    bool skipBlanksAndComments()
    {
        while (!atEnd()) {
            if (peek() == u'#')
                skipComment();
            else if (isBlank(peek()))
                ++pos_;
            else
                return true;
        }
        return false;
    }

    // "NAME" or "NAME1, NAME2" up to and including the "=".
    bool readNames(QStringList& names)
    {
        QString current;
        bool blankAfterName = false;
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'#') {
                skipComment();
                blankAfterName = !current.isEmpty();
                continue;
            }
            ++pos_;
            if (c == u'=' || c == u',') {
                if (current.isEmpty())
                    return false;
                if (current.compare(u"IFILE", Qt::CaseInsensitive) != 0)
                    names.append(current);
                current.clear();
                blankAfterName = false;
                if (c == u'=')
                    return true;
            } else if (isBlank(c)) {
                blankAfterName = !current.isEmpty();
            } else if (c == u'(' || c == u')' || blankAfterName) {
                return false;  // no name looks like this
            } else {
                current.append(c);
            }
        }
        return false;
    }

    // One or more parenthesised groups, or a plain value to the end of its
    // line.
    bool readValue()
    {
        if (!skipBlanksAndComments())
            return false;
        if (peek() != u'(')
            return readPlainValue();
        do {
            if (!readGroup())
                return false;
        } while (skipBlanksAndComments() && peek() == u'(');
        return true;
    }

    bool readGroup()
    {
        int depth = 0;
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'#') {
                skipComment();
                continue;
            }
            ++pos_;
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    bool readPlainValue()
    {
        while (!atEnd() && peek() != u'\n' && peek() != u'\r' && peek() != u'#') {
            const QChar c = peek();
            if (c == u'=' || c == u'(' || c == u')')
                return false;
            ++pos_;
        }
        return true;
    }

    QStringView text_;
    qsizetype pos_ = 0;
};

}  // namespace

QStringList parseServiceNames(QStringView text)
{
    return Reader(text).names();
}

QStringList readServiceNames(const QString& filePath)
{
    QByteArray bytes;
    try {
        bytes = readRegularFile(filePath);
    } catch (const Error&) {
        return {};  // missing, unreadable or not a file: no names to offer
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    return parseServiceNames(text);
}

}  // namespace sirol
