#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel::shell {

// Joins the PDF files `parts` into one at `target`, their pages in order.
// The pages' contents and fonts are read from the parts only as the result
// is written, so a join holds the parts' page trees (some 20 KiB a sheet),
// never their contents. The target appears whole or not at all: a part that
// is missing or unreadable answers why, with `target` as it was.
[[nodiscard]] std::expected<void, std::string> join_pdf_files(std::vector<std::filesystem::path> const& parts,
                                                              std::filesystem::path const& target);

} // namespace quorbel::shell
