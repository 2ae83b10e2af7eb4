/*
 * Joins small PDF files with shell::join_pdf_files and reads the result back. Each page carries a
 * text mark in its contents, written by write_marked_pdf and recovered by marks_of, so the page
 * order of a joined file can be compared as a list of strings. The tests work in a temporary
 * directory and list its names to catch files left behind. One test lowers the process's limit on
 * open files around the join, and must put it back before it goes on.
 */
#include "shell/pdf_join.hpp"
#include "support/test_database.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;

// A PDF whose pages each carry one mark in their contents, in order.
void write_marked_pdf(fs::path const& file, std::vector<std::string> const& marks)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (auto const& mark : marks) {
        auto page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 100] /Resources << >> >>"));
        // The mark is written as a PDF comment, so the page draws nothing. The "% " before it and
        // the newline after it are the three characters marks_of takes off again.
        page.replaceKey("/Contents", pdf.newStream("% " + mark + "\n"));
        pages.addPage(page, false);
    }
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
}

// Answers the marks in page order. getStreamData gives the decoded contents, so it does not matter
// whether the writer compressed the streams.
std::vector<std::string> marks_of(fs::path const& file)
{
    QPDF pdf;
    pdf.processFile(file.c_str());
    std::vector<std::string> marks;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        auto const contents = page.getObjectHandle().getKey("/Contents").getStreamData();
        std::string const text(reinterpret_cast<char const*>(contents->getBuffer()), contents->getSize());
        // For "part 1 page 1" the stream holds 16 bytes, and substr(2, 13) gives back the 13 of
        // the mark.
        marks.push_back(text.substr(2, text.size() - 3));
    }
    return marks;
}

TEST(PdfJoin, OneFileHoldsEveryPartsPagesInOrder)
{
    testing::TempDir const temp;
    write_marked_pdf(temp.path() / "1.pdf", { "part 1 page 1", "part 1 page 2" });
    write_marked_pdf(temp.path() / "2.pdf", { "part 2 page 1" });
    write_marked_pdf(temp.path() / "3.pdf", { "part 3 page 1", "part 3 page 2" });
    auto const target = temp.path() / "print.pdf";

    ASSERT_TRUE(shell::join_pdf_files({ temp.path() / "1.pdf", temp.path() / "2.pdf", temp.path() / "3.pdf" }, target));

    EXPECT_EQ(marks_of(target),
              (std::vector<std::string> { "part 1 page 1", "part 1 page 2", "part 2 page 1", "part 3 page 1",
                                          "part 3 page 2" }));
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string> { "1.pdf", "2.pdf", "3.pdf", "print.pdf" }))
        << "nothing else left beside the parts";
}

// More parts than the program may hold files open: the join opens them in
// turn.
TEST(PdfJoin, MorePartsThanFileHandlesJoinInOrderToo)
{
    rlimit handles {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &handles), 0);
    testing::TempDir const temp;
    std::vector<fs::path> parts;
    std::vector<std::string> marks;
    for (int part = 1; part <= 250; ++part) {
        marks.push_back(fmt::format("part {}", part));
        parts.push_back(temp.path() / fmt::format("{}.pdf", part));
        write_marked_pdf(parts.back(), { marks.back() });
    }
    auto const target = temp.path() / "print.pdf";
    // Only the soft limit drops, to 128 handles for 250 parts. The hard limit keeps its value,
    // because an ordinary process could not raise it again afterwards.
    rlimit const few { 128, handles.rlim_max };
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);

    auto const joined = shell::join_pdf_files(parts, target);

    // Restored before the assertion: a failing ASSERT_TRUE leaves the test at once, and later
    // tests in the same process would run with 128 handles.
    setrlimit(RLIMIT_NOFILE, &handles);
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_EQ(marks_of(target), marks);
}

// A part that cannot be read answers an error and leaves the former file
// at the target, and nothing else, as it was.
TEST(PdfJoin, AnUnreadablePartKeepsTheTargetAsItWas)
{
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make_second_part;
    };
    std::vector<Case> const cases {
        { "missing", [](fs::path const&) {} },
        { "not a PDF", [](fs::path const& part) { std::ofstream(part) << "not a pdf"; } },
        { "cut short",
          [](fs::path const& part) {
              write_marked_pdf(part, { "part 2 page 1" });
              // The first third keeps the PDF header but loses the trailer at the end of the file.
              fs::resize_file(part, fs::file_size(part) / 3);
          } },
    };
    for (auto const& tried : cases) {
        SCOPED_TRACE(tried.name);
        testing::TempDir const temp;
        write_marked_pdf(temp.path() / "1.pdf", { "part 1 page 1" });
        tried.make_second_part(temp.path() / "2.pdf");
        auto const target = temp.path() / "print.pdf";
        std::ofstream(target) << "former";
        // Taken after the second part and the target are made, so a temporary file left by the
        // failed join would show as an extra name.
        auto const names = names_in(temp.path());

        auto const joined = shell::join_pdf_files({ temp.path() / "1.pdf", temp.path() / "2.pdf" }, target);

        ASSERT_FALSE(joined);
        EXPECT_NE(joined.error().find("2.pdf"), std::string::npos) << joined.error();
        EXPECT_EQ(read_file(target), "former");
        EXPECT_EQ(names_in(temp.path()), names);
    }
}

} // namespace
} // namespace quorbel
