#include "foundation/sort.h"

namespace velmora {
namespace {

enum class ValueKind { Number, Text };

ValueKind KindOf(const platform::Variant& v) {
  if (v.IsError() || v.IsArray()) Raise(kErrTypeMismatch);
  return v.IsString() ? ValueKind::Text : ValueKind::Number;
}

double NumberOf(const platform::Variant& v) {
  if (v.IsEmpty()) return 0;
  if (v.IsBoolean()) return v.Boolean() ? -1.0 : 0.0;
  return v.Number();
}

}  // namespace

int CompareValues(const platform::Variant& a, const platform::Variant& b) {
  ValueKind ka = KindOf(a);
  ValueKind kb = KindOf(b);
  // Empty takes the kind of the other side: 0 against a number, "" against a text.
  if (a.IsEmpty() && kb == ValueKind::Text) ka = ValueKind::Text;
  if (b.IsEmpty() && ka == ValueKind::Text) kb = ValueKind::Text;
  if (ka != kb) return ka == ValueKind::Number ? -1 : 1;
  if (ka == ValueKind::Number) return sort_internal::CompareNumbers(NumberOf(a), NumberOf(b));
  const std::string empty;
  const std::string& ta = a.IsEmpty() ? empty : a.String();
  const std::string& tb = b.IsEmpty() ? empty : b.String();
  int c = ta.compare(tb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace velmora
