/*
 * Looks up interface texts and fills values into them. tr picks the translation or falls back to
 * the source text, tr_format passes that result to fill_placeholders, and isolate_ltr wraps a
 * value before it goes into a sentence. The direction from ui_is_right_to_left decides whether tr
 * and isolate_ltr do anything beyond returning their input.
 */
#include "ui/i18n/tr.h"

#include "core/base/unicode.h"
#include "ui/i18n/catalog.h"
#include "ui/i18n/language.h"

namespace nv {

std::string_view tr(std::string_view source) {
  if (!ui_is_right_to_left()) return source;
  // The empty context means only rows with an empty first column can match.
  const std::string_view* hit = arabic_catalog().find({}, source);
  return hit ? *hit : source;
}

std::string fill_placeholders(std::string_view text, const TrValue* values, size_t count) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    out.append(text, pos, open - pos);
    size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) {
      // Leaves pos on the unmatched brace so that the append after the loop copies it with the
      // tail.
      pos = open;
      break;
    }
    std::string_view name = text.substr(open + 1, close - open - 1);
    const TrValue* value = nullptr;
    for (size_t i = 0; i < count && !value; ++i) {
      if (values[i].first == name) value = &values[i];
    }
    if (value) {
      out.append(value->second);
    } else {
      out.append(text, open, close - open + 1);
    }
    pos = close + 1;
  }
  if (pos < text.size()) out.append(text, pos, std::string_view::npos);
  return out;
}

std::string tr_format(std::string_view source, const TrValue* values, size_t count) {
  // Translation comes first because the catalog key holds the placeholder names, not the values.
  return fill_placeholders(tr(source), values, count);
}

std::string tr_format(std::string_view source, std::initializer_list<TrValue> values) {
  return tr_format(source, values.begin(), values.size());
}

std::string isolate_ltr(std::string_view value) {
  if (!ui_is_right_to_left()) return std::string(value);
  std::string out;
  out.reserve(value.size() + 6);
  out.append("\u2066");
  // A name's own formatting characters could close this isolate early (a
  // stray U+2069) and reorder the sentence around it; they become inert.
  out.append(neutralize_bidi_controls(value));
  out.append("\u2069");
  return out;
}

}  // namespace nv
