// The elements of a PL/SQL collection and its methods, with the errors
// Oracle raises for a null collection or a subscript it does not hold.
#include "sim/plsql_collections.h"

#include <cmath>

#include "common/db/error.h"

namespace sirol::sim {

using db::DbError;
using db::Value;

namespace {

[[noreturn]] void noData() { throw DbError::ora(1403, QStringLiteral("no data found")); }

}  // namespace

Collection::Collection(const PlsqlType& type, QStringList fields)
    : initialized_(type.kind == PlsqlType::Kind::Associative), associative_(type.kind == PlsqlType::Kind::Associative),
      textKeys_(type.textKeys), limit_(type.kind == PlsqlType::Kind::Varray ? type.limit : 0), fields_(std::move(fields)), element_(type.element)
{
}

void Collection::initialize()
{
    initialized_ = true;
    elements_.clear();
    slots_ = 0;
}

void Collection::setNull()
{
    initialize();
    initialized_ = associative_;
}

void Collection::checkInitialized() const
{
    if (!initialized_) throw DbError::ora(6531, QStringLiteral("Reference to uninitialized collection"));
}

CollectionKey Collection::key(const Value& v) const
{
    if (v.isNull()) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error: NULL index table key value"));
    CollectionKey k;
    if (textKeys_) {
        k.text = v.toString();
        return k;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
    k.number = std::llround(d);
    return k;
}

Value Collection::keyValue(const CollectionKey& k) const { return textKeys_ ? Value::text(k.text) : Value::number(k.number); }

void Collection::checkRange(long long k) const
{
    if (k < 1 || (limit_ > 0 && k > limit_) || k > 2147483647LL) throw DbError::ora(6532, QStringLiteral("Subscript outside of limit"));
    if (k > slots_) throw DbError::ora(6533, QStringLiteral("Subscript beyond count"));
}

long long Collection::count() const
{
    checkInitialized();
    return static_cast<long long>(elements_.size());
}

Value Collection::first() const
{
    checkInitialized();
    return elements_.empty() ? Value() : keyValue(elements_.begin()->first);
}

Value Collection::last() const
{
    checkInitialized();
    return elements_.empty() ? Value() : keyValue(elements_.rbegin()->first);
}

Value Collection::next(const Value& at) const
{
    checkInitialized();
    if (at.isNull()) return {};
    const auto it = elements_.upper_bound(key(at));
    return it == elements_.end() ? Value() : keyValue(it->first);
}

Value Collection::prior(const Value& at) const
{
    checkInitialized();
    if (at.isNull()) return {};
    auto it = elements_.lower_bound(key(at));
    if (it == elements_.begin()) return {};
    return keyValue((--it)->first);
}

Value Collection::limit() const
{
    checkInitialized();
    return limit_ > 0 ? Value::number(limit_) : Value();
}

bool Collection::exists(const Value& at) const
{
    if (!initialized_ || at.isNull()) return false;
    return elements_.count(key(at)) > 0;
}

void Collection::extend(long long n, std::optional<Value> copyOf)
{
    checkInitialized();
    if (n < 0) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error"));
    if (limit_ > 0 && slots_ + n > limit_) throw DbError::ora(6532, QStringLiteral("Subscript outside of limit"));
    Row row(static_cast<size_t>(std::max<qsizetype>(1, fields_.size())));
    if (copyOf) row = at(*copyOf);
    for (long long k = 0; k < n; ++k) elements_[CollectionKey{++slots_, {}}] = row;
}

void Collection::trim(long long n)
{
    checkInitialized();
    if (n < 0) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error"));
    if (n > slots_) throw DbError::ora(6533, QStringLiteral("Subscript beyond count"));
    for (long long k = 0; k < n; ++k) elements_.erase(CollectionKey{slots_--, {}});
}

void Collection::erase()
{
    checkInitialized();
    elements_.clear();
    slots_ = 0;
}

void Collection::erase(const Value& from, const Value& to)
{
    checkInitialized();
    if (from.isNull() || to.isNull()) return;
    const CollectionKey low = key(from), high = key(to);
    if (high < low) return;
    elements_.erase(elements_.lower_bound(low), elements_.upper_bound(high));
}

const Collection::Row& Collection::at(const Value& subscript) const
{
    checkInitialized();
    const CollectionKey k = key(subscript);
    if (!associative_) checkRange(k.number);
    const auto it = elements_.find(k);
    if (it == elements_.end()) noData();
    return it->second;
}

void Collection::set(const Value& subscript, Row row)
{
    checkInitialized();
    const CollectionKey k = key(subscript);
    if (!associative_) checkRange(k.number);
    elements_[k] = std::move(row);
}

void Collection::append(Row row)
{
    checkInitialized();
    if (limit_ > 0 && slots_ + 1 > limit_) throw DbError::ora(6532, QStringLiteral("Subscript outside of limit"));
    elements_[CollectionKey{++slots_, {}}] = std::move(row);
}

std::vector<CollectionKey> Collection::keys() const
{
    checkInitialized();
    std::vector<CollectionKey> out;
    out.reserve(elements_.size());
    for (const auto& [k, row] : elements_) out.push_back(k);
    return out;
}

}  // namespace sirol::sim
