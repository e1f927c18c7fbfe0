// Tag stream: reading, freeing and writing a 10 MB tree, against pugixml doing
// the same with the same text (the tag stream's layout, every tag on its own
// line, is also well-formed XML).
//
// Each iteration runs both libraries on the same work, in alternating order,
// and the counters give each side's mean time and the ratios ours / pugixml
// (below 1: faster) for reading, freeing, both together and writing. The
// reported time and bytes_per_second are the tag stream's. Each benchmark runs
// several times; the min, median and max rows are over those runs.
// "heap_per_text_byte" is the heap a parsed tree holds divided by the length
// of its text.
//
// What differs: pugixml parses the text in place in its own copy and keeps
// no line structure; the tag stream reads through a std::istream line by line
// and copies its texts into the tree. Blocks of this size come from the C
// heap's fresh mappings or from reused memory depending on what was freed
// before, which is why the order of the two sides alternates. With the C
// heap's default settings a freed tree's memory goes back to the system, and
// the next reading (of either side) pays for fresh pages; run it also with
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=33554432
// so that the heap keeps what is freed: then neither side pays for pages and
// the figures compare the work alone.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>
#include <istream>
#include <pugixml.hpp>
#include <streambuf>
#include <string>

#include "ulra/xml_stream.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Reads straight from memory, so neither side pays for copying the text into
// a string stream.
class memory_buffer : public std::streambuf {
 public:
  explicit memory_buffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// A project-like tree: mappings with names, numbers and point lists.
const std::string& tree_text() {
  static const std::string text = [] {
    std::string t;
    t.reserve(11u << 20);
    t += "<project>\n<version>\n3\n</version>\n";
    for (int m = 0; t.size() < (10u << 20); ++m) {
      t += "<mapping>\n<name>\nprojector wall " + std::to_string(m) + "\n</name>\n";
      t += "<id>\n" + std::to_string(1000 + m) + "\n</id>\n<enabled>\n1\n</enabled>\n";
      t += "<opacity>\n0." + std::to_string(m % 1000) + "\n</opacity>\n<points>\n";
      for (int p = 0; p < 8; ++p)
        t += "<p>\n" + std::to_string(p * 0.125 + m) + " " + std::to_string(m * 0.5 - p) + "\n</p>\n";
      t += "</points>\n</mapping>\n";
    }
    t += "</project>\n";
    return t;
  }();
  return text;
}

// Bytes in use from the C heap, small and mapped blocks alike.
double heap_in_use() {
  const auto info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct string_writer : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The two sides of one comparison, run in alternating order so that neither
// always inherits the heap the other just freed.
template <class Ours, class Theirs>
void alternate(std::int64_t round, Ours&& ours, Theirs&& theirs) {
  if (round % 2 == 0) {
    ours();
    theirs();
  } else {
    theirs();
    ours();
  }
}

struct side_times {
  double read = 0;
  double free = 0;
};

// Reading the text into a tree and freeing the tree, each timed on its own.
void bm_xml_stream_read(benchmark::State& state) {
  const std::string& text = tree_text();
  side_times ours;
  side_times pugi;
  std::int64_t round = 0;
  for (auto _ : state) {
    double ours_round = 0;
    alternate(
        round++,
        [&] {
          auto start = clock_type::now();
          memory_buffer buffer(text);
          std::istream is(&buffer);
          auto root = ulra::xml_stream::create(is, false);
          benchmark::DoNotOptimize(root.get());
          const double read = seconds_since(start);
          start = clock_type::now();
          root.reset();
          const double free = seconds_since(start);
          ours.read += read;
          ours.free += free;
          ours_round = read + free;
        },
        [&] {
          auto start = clock_type::now();
          auto doc = std::make_unique<pugi::xml_document>();
          auto result = doc->load_buffer(text.data(), text.size());
          benchmark::DoNotOptimize(result);
          const double read = seconds_since(start);
          start = clock_type::now();
          doc.reset();
          pugi.read += read;
          pugi.free += seconds_since(start);
        });
    state.SetIterationTime(ours_round);
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * text.size()));
  state.counters["read_ms"] = ours.read / n * 1e3;
  state.counters["pugixml_read_ms"] = pugi.read / n * 1e3;
  state.counters["free_ms"] = ours.free / n * 1e3;
  state.counters["pugixml_free_ms"] = pugi.free / n * 1e3;
  state.counters["read_ratio"] = ours.read / pugi.read;
  state.counters["free_ratio"] = ours.free / pugi.free;
  state.counters["read_and_free_ratio"] = (ours.read + ours.free) / (pugi.read + pugi.free);

  const double before = heap_in_use();
  memory_buffer buffer(text);
  std::istream is(&buffer);
  auto root = ulra::xml_stream::create(is, false);
  state.counters["heap_per_text_byte"] = (heap_in_use() - before) / static_cast<double>(text.size());
}

// Writing the whole tree into a fresh text, as a caller saving a project does.
void bm_xml_stream_write(benchmark::State& state) {
  const std::string& text = tree_text();
  memory_buffer buffer(text);
  std::istream is(&buffer);
  auto root = ulra::xml_stream::create(is, false);
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());

  double ours_total = 0;
  double pugi_total = 0;
  std::size_t bytes = 0;
  std::int64_t round = 0;
  for (auto _ : state) {
    double ours_round = 0;
    alternate(
        round++,
        [&] {
          const auto start = clock_type::now();
          std::string out = root->to_string();
          benchmark::DoNotOptimize(out.data());
          ours_round = seconds_since(start);
          bytes = out.size();
        },
        [&] {
          const auto start = clock_type::now();
          string_writer writer;
          writer.out.reserve(text.size());
          doc.save(writer, "", pugi::format_raw);
          benchmark::DoNotOptimize(writer.out.data());
          pugi_total += seconds_since(start);
        });
    ours_total += ours_round;
    state.SetIterationTime(ours_round);
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * bytes));
  state.counters["write_ms"] = ours_total / n * 1e3;
  state.counters["pugixml_write_ms"] = pugi_total / n * 1e3;
  state.counters["write_ratio"] = ours_total / pugi_total;
}

double min_of(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
double max_of(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

// Several runs of each, reported as their minimum, median and maximum (never
// the best run alone).
void several_runs(benchmark::internal::Benchmark* b) {
  b->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.5)
      ->Repetitions(7)
      ->ComputeStatistics("min", min_of)
      ->ComputeStatistics("max", max_of)
      ->ReportAggregatesOnly();
}

}  // namespace

BENCHMARK(bm_xml_stream_read)->Apply(several_runs);
BENCHMARK(bm_xml_stream_write)->Apply(several_runs);
