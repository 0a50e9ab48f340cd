#pragma once

#include <QList>
#include <QMetaEnum>
#include <QString>

#include <optional>

// The text form of an enumeration declared with Q_ENUM_NS: each case's raw
// value is its name, exactly as declared. Stored settings hold these texts.
namespace EnumText {

template <typename E>
QString raw(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

// Only a case's exact name: the meta-object would also take a scoped
// "Type::name", which no stored value ever was.
template <typename E>
std::optional<E> fromRaw(const QString &raw)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (raw == QLatin1String(meta.key(i)))
            return static_cast<E>(meta.value(i));
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <typename E>
QList<E> all()
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    QList<E> out;
    for (int i = 0; i < meta.keyCount(); ++i)
        out.append(static_cast<E>(meta.value(i)));
    return out;
}

} // namespace EnumText
