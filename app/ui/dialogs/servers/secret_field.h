#pragma once
// The masked field of the server form: the password or key passphrase, drawn
// as one bullet per character, edited in place in a SecretText so that no
// copy of it is left behind in the field's state or in freed memory.
//
// Keys: typing adds at the end, Backspace takes the last character away,
// Ctrl+V adds the clipboard's first line. Ctrl+C and Ctrl+X are taken and do
// nothing (a secret never goes to the clipboard); the cursor keys, Delete and
// Ctrl+A are taken and do nothing either (the cursor stays at the end). A
// click takes the keyboard focus, a click elsewhere gives it up.
//
// Thread safety: GUI thread, inside a frame.

#include <string_view>

#include "ui/dialogs/servers/server_form_model.h"

namespace nv {

struct SecretFieldResponse {
  bool changed = false;
  bool focused = false;
};

// The field `id` editing `secret`, `width` wide; `hint` (translated) shows
// while it is empty and unfocused.
SecretFieldResponse secret_field(const char* id, SecretText& secret, float width, std::string_view hint);

// The bullets shown for `secret`: one "•" per character.
std::string secret_bullets(const SecretText& secret);

}  // namespace nv
