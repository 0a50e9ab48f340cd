#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>
#include <vector>

// The members of a large JSON answer that a parser reads, cut out of it by
// one pass over its bytes, so that the JSON reader builds (and frees) only
// them rather than a tree of megabytes nobody reads.
//
// The pass checks the whole answer against strict JSON, which the platform
// reader accepts too; an answer it cannot vouch for (loose syntax, a key
// written with escapes where members are picked, numbers at the edge of what
// a double holds, very deep nesting) gives none, and the caller reads it whole.
namespace JSONPick {

// Which members of an object to keep: each key (plain ASCII) with what to
// keep of its own value; no members means the whole value.
struct Shape
{
    struct Member;
    std::vector<Member> members;
};

struct Shape::Member
{
    std::string_view key;
    Shape keep;
};

// A document of the same top level holding only the kept members (the last
// of repeated keys, as the reader keeps it); an array at the top comes out
// empty. None when the answer is not strict JSON or not one the pass vouches for.
std::optional<QByteArray> pick(const QByteArray &json, const Shape &shape);

} // namespace JSONPick
