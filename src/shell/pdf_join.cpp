#include "shell/pdf_join.hpp"

#include "ground/atomic_file.hpp"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>

#include <fmt/format.h>

#include <exception>
#include <memory>

namespace quorbel::shell {

namespace {

// qpdf tells of damage it mended on its own streams; the join answers only
// whether it succeeded.
std::shared_ptr<QPDFLogger> silent_logger()
{
    auto logger = QPDFLogger::create();
    auto const discard = std::make_shared<Pl_Discard>();
    logger->setInfo(discard);
    logger->setWarn(discard);
    logger->setError(discard);
    return logger;
}

atomic_file::Outcome write_joined(std::vector<std::filesystem::path> const& parts, std::filesystem::path const& output)
{
    try {
        QPDFJob job;
        job.setLogger(silent_logger());
        auto const config = job.config();
        config->emptyInput()->outputFile(output.string());
        auto const pages = config->pages();
        for (auto const& part : parts)
            pages->pageSpec(part.string(), "1-z");
        pages->endPages();
        config->checkConfiguration();
        job.run();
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
