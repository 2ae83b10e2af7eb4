#pragma once

#include "shell/page_host.hpp"

#include <gtk/gtk.h>

namespace quorbel::gtk {

// Native dialogs, modal to `parent`. They return at once; the callback runs
// on the main thread when the user answers.
void show_message(GtkWindow* parent, shell::MessageDialog const& dialog, std::function<void(bool)> answered);
void show_prompt(GtkWindow* parent, shell::PromptDialog const& dialog,
                 std::function<void(std::optional<std::string>)> answered);
void show_file_chooser(GtkWindow* parent, shell::FileDialog const& dialog, GtkFileChooserAction action,
                       std::function<void(std::vector<std::filesystem::path>)> picked);

} // namespace quorbel::gtk
