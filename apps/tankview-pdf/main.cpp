// tankview-pdf: the printed pages of a report (or of the fleet overview) as a PDF, for
// `tankview-cli export --format pdf`, which runs it from its own folder. The job comes on the
// standard input, the answer goes to the standard output (exchange/print_job.h). Drawing the pages
// needs Qt Gui; keeping it in a program of its own keeps the command line, and every reading and
// report it makes, free of the display libraries.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "core/language_choice.h"
#include "core/program_folder.h"
#include "core/translation.h"
#include "core/version.h"
#include "exchange/print_job.h"
#include "print/report_painter.h"

namespace {

using namespace tv;

constexpr int kNoPdf = 1;    // the document could not be made
constexpr int kNotAJob = 2;  // bad arguments, or the input is not a job

// Qt's notes are English text for a developer: under cron, for one, every export would warn of
// the runtime folder a cron job has none of, which the PDF does not need. What the export did is
// told by tankview-cli; only a fatal note, before Qt ends the process, is kept.
void KeepQtNotesOffTheErrorStream(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The language of the pages: "--lang=CODE" (or "--lang CODE") as the only argument.
std::optional<core::Language> LanguageArgument(int argc, char** argv) {
    const auto value = core::LanguageOptionValue(argc, argv);
    const int words = value && std::strcmp(argv[1], "--lang") == 0 ? 3 : 2;
    if (!value || argc != words) return std::nullopt;
    return core::ParseLanguage(*value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "Tankview v." << core::ProgramVersion() << "\n";
        return 0;
    }
    const auto language = LanguageArgument(argc, argv);
    if (argc != 1 && !language) {
        const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
        (help ? std::cout : std::cerr)
            << "usage: tankview-pdf [--help] [--version] [--lang ru|en] < JOB > ANSWER\n"
               "Draws the printed pages of a job of tankview-cli (a report or the fleet\n"
               "overview) as a PDF: the number of pages on a line, then the document. Run by\n"
               "'tankview-cli export --format pdf', which gives its own language (the titles\n"
               "and page numbers; Russian without it).\n"
               "Exit codes: 0 drawn, 1 the PDF could not be made, 2 bad arguments or input.\n";
        return help ? 0 : kNotAJob;
    }
    // Without its catalogue the pages are Russian, as tankview-cli, which has the same catalogues
    // beside it, has already said.
    if (language)
        core::UseLanguage(*language, core::CatalogueFolders(core::ExecutablePath(argv[0])));
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    const auto job = exchange::DecodePrintJob(input);
    if (!job) {
        std::cerr << "tankview-pdf: the input is not a print job\n";
        return kNotAJob;
    }
    // Fonts and the PDF writer need an application object; no window is ever shown, so the
    // pages are the same whatever display the caller has or lacks.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(KeepQtNotesOffTheErrorStream);
    QGuiApplication app(argc, argv);
    const print::ReportPdf pdf = job->document
                                     ? print::MakeDocumentPdf(*job->document, job->settings)
                                     : print::MakeReportPdf(job->heading, job->tabs, job->settings,
                                                            job->chart ? &*job->chart : nullptr);
    if (pdf.pages <= 0) return kNoPdf;
    const std::string answer = exchange::EncodePdfAnswer(pdf.pages, pdf.bytes);
    std::cout.write(answer.data(), static_cast<std::streamsize>(answer.size()));
    std::cout.flush();
    return std::cout ? 0 : kNoPdf;
}
