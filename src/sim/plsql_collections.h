#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"

// PL/SQL collections as a block holds them: nested tables, VARRAYs and
// associative arrays of scalars or records, with their methods and
// Oracle's errors for a null collection or a subscript it does not hold.
namespace sirol::sim {

// A declared TYPE: a collection, a record or a cursor variable's type.
struct PlsqlType {
    enum class Kind { NestedTable, Varray, Associative, Record, RefCursor };
    Kind kind = Kind::NestedTable;
    long long limit = 0;     // a VARRAY's size
    bool textKeys = false;   // INDEX BY VARCHAR2
    QStringList fields;      // a record, or a collection of records of a declared RECORD type
    QString rowtype;         // a collection of %ROWTYPE records: the query whose columns are its fields
    db::ParamType element = db::ParamType::String;
};

// A subscript: a number, or a text for an associative array INDEX BY VARCHAR2.
struct CollectionKey {
    long long number = 0;
    QString text;
    bool operator<(const CollectionKey& o) const { return number != o.number ? number < o.number : text < o.text; }
};

class Collection {
public:
    using Row = std::vector<db::Value>;  // one value, or a record's fields

    Collection() = default;
    // Declared without a value: a nested table or VARRAY is null until
    // given one, an associative array is empty.
    explicit Collection(const PlsqlType& type, QStringList fields);

    bool isNull() const { return !initialized_; }
    const QStringList& fields() const { return fields_; }
    db::ParamType element() const { return element_; }
    bool textKeys() const { return textKeys_; }
    bool associative() const { return associative_; }
    bool varray() const { return limit_ > 0; }

    // Empty but no longer null (a constructor without elements).
    void initialize();
    void setNull();
    // A subscript from a value: ORA-06502 for a null one.
    CollectionKey key(const db::Value& v) const;
    db::Value keyValue(const CollectionKey& k) const;

    long long count() const;
    db::Value first() const;
    db::Value last() const;
    db::Value next(const db::Value& at) const;
    db::Value prior(const db::Value& at) const;
    db::Value limit() const;
    bool exists(const db::Value& at) const;
    void extend(long long n, std::optional<db::Value> copyOf = std::nullopt);
    void trim(long long n);
    void erase();
    void erase(const db::Value& from, const db::Value& to);

    const Row& at(const db::Value& subscript) const;
    // Sets an element: an associative array takes any key, a nested table
    // or VARRAY only one within its count.
    void set(const db::Value& subscript, Row row);
    // Appends at count + 1 (BULK COLLECT, constructors).
    void append(Row row);
    // The subscripts held, in order.
    std::vector<CollectionKey> keys() const;

private:
    void checkInitialized() const;
    // Where a nested table's or VARRAY's subscript falls short: ORA-06532 or ORA-06533.
    void checkRange(long long k) const;

    bool initialized_ = false;
    bool associative_ = false, textKeys_ = false;
    long long limit_ = 0;  // VARRAY only
    long long slots_ = 0;  // nested table and VARRAY: the size, deleted elements included
    QStringList fields_;
    db::ParamType element_ = db::ParamType::String;
    std::map<CollectionKey, Row> elements_;
};

}  // namespace sirol::sim
