// The input of tankview-pdf from anywhere: refused, or a job that encodes to itself again and
// lays out on a page without reading beyond a table. And its answer as tankview-cli reads it.
#include <string>
#include <string_view>

#include "exchange/print_job.h"
#include "fuzz_support.h"

using namespace tv;

namespace {

// Every character a point wide, every line a point high.
class CountingMeasure : public exchange::TextMeasure {
  public:
    int lineHeight(int points) override { return points; }
    int textWidth(std::string_view text, int points) override {
        return static_cast<int>(text.size()) * points;
    }
    int wrappedHeight(std::string_view text, int width, int points) override {
        const int wide = textWidth(text, points);
        return (width > 0 ? wide / width + 1 : 1) * points;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto answer = exchange::DecodePdfAnswer(text))
        fuzz::Require(answer->pages > 0 && answer->pdf.substr(0, 5) == "%PDF-");
    const auto job = exchange::DecodePrintJob(text);
    if (!job) return 0;
    const std::string written = exchange::EncodePrintJob(job->heading, job->tabs, job->settings);
    const auto again = exchange::DecodePrintJob(written);
    fuzz::Require(again.has_value());
    fuzz::Require(exchange::EncodePrintJob(again->heading, again->tabs, again->settings) ==
                  written);
    CountingMeasure measure;
    const auto pages =
        exchange::LayOutReport(job->heading, job->tabs, job->settings, {2480, 3508}, measure);
    fuzz::Require(!pages.empty());
    return 0;
}
