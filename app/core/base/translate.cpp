/*
 * Sends texts and values through two atomic function pointers, and fills in the English text
 * itself while no translator is stored. Each call loads its pointer once into a local, then tests
 * and calls that copy, so a concurrent reset to null cannot slip in between.
 */
#include "core/base/translate.h"

#include <atomic>

namespace nv {
namespace {

std::atomic<TranslatorFn> g_translator{nullptr};
std::atomic<IsolateFn> g_isolator{nullptr};

std::string fill_english(std::string_view text, const TextValue* values, std::size_t count) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    // The nearest "}" ends the name, so "{a{b}" is looked up as "a{b".
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text, pos, open - pos);
    std::string_view name = text.substr(open + 1, close - open - 1);
    const TextValue* value = nullptr;
    for (std::size_t i = 0; i < count && value == nullptr; ++i)
      if (values[i].first == name) value = &values[i];
    if (value != nullptr)
      out.append(value->second);
    else
      out.append(text, open, close - open + 1);
    // Goes on behind the brace, so braces inside a filled-in value are not taken for placeholders.
    pos = close + 1;
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

}  // namespace

void install_translator(TranslatorFn fn) { g_translator.store(fn); }

void install_value_isolator(IsolateFn fn) { g_isolator.store(fn); }

std::string isolate_value(std::string_view value) {
  if (IsolateFn fn = g_isolator.load()) return fn(value);
  return std::string(value);
}

std::string translate_format(std::string_view source, std::initializer_list<TextValue> values) {
  if (TranslatorFn fn = g_translator.load()) return fn(source, values.begin(), values.size());
  return fill_english(source, values.begin(), values.size());
}

}  // namespace nv
