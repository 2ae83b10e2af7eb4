#include "shell/pdf_join.hpp"

#include "ground/atomic_file.hpp"

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fmt/format.h>
#include <sys/resource.h>

#include <exception>
#include <memory>

namespace quorbel::shell {

namespace {

// Whether the parts' files may stay open while the join is written: while
// they take at most half the file handles the program may hold. Past that a
// part's file is opened at each read (several times slower), so that a
// print of hundreds of parts does not run out of them.
bool parts_held_open(std::size_t parts)
{
    rlimit handles {};
    return getrlimit(RLIMIT_NOFILE, &handles) == 0 && parts <= handles.rlim_cur / 2;
}

std::shared_ptr<InputSource> source_of(std::filesystem::path const& part, bool held_open)
{
    if (!held_open)
        return std::make_shared<ClosedFileInputSource>(part.c_str());
    auto file = std::make_shared<FileInputSource>();
    file->setFilename(part.c_str());
    return file;
}

// Copies the pages of `part` to the end of `joined`. The part's own reading
// goes once its pages are copied: the copies keep only its file, from which
// their contents are read as the join is written.
void append_pages(QPDFPageDocumentHelper& joined, std::filesystem::path const& part, bool held_open)
{
    QPDF read;
    // qpdf mends small damage on its own; only a failure matters here.
    read.setSuppressWarnings(true);
    read.processInputSource(source_of(part, held_open));
    for (auto& page : QPDFPageDocumentHelper(read).getAllPages())
        joined.addPage(page, false);
}

atomic_file::Outcome write_joined(std::vector<std::filesystem::path> const& parts, std::filesystem::path const& output)
{
    try {
        QPDF joined;
        joined.setSuppressWarnings(true);
        joined.emptyPDF();
        QPDFPageDocumentHelper pages(joined);
        bool const held_open = parts_held_open(parts.size());
        for (auto const& part : parts)
            append_pages(pages, part, held_open);
        QPDFWriter writer(joined, output.c_str());
        writer.write();
        // Readable as a file printed whole would be, not only by the user.
        std::filesystem::permissions(output, std::filesystem::status(parts.front()).permissions());
        return {};
    } catch (std::exception const& error) { // qpdf's failures and the file system's
        return std::unexpected(fmt::format("cannot join the printed parts: {}", error.what()));
    }
}

} // namespace

std::expected<void, std::string> join_pdf_files(std::vector<std::filesystem::path> const& parts,
                                                std::filesystem::path const& target)
{
    if (parts.empty())
        return std::unexpected(std::string("no printed part to join"));
    return atomic_file::write(target,
                              [&parts](std::filesystem::path const& staged) { return write_joined(parts, staged); });
}

} // namespace quorbel::shell
