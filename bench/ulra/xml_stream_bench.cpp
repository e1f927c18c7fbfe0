// Tag stream: reading and writing a 10 MB tree, against pugixml reading and
// writing the same text (the tag stream's layout, every tag on its own line,
// is also well-formed XML).
//
// Each iteration times both libraries on the same work. The reported time and
// bytes_per_second are the tag stream's; "pugixml_seconds" is pugixml's time
// for the same work and "ratio_to_pugixml" the tag stream's time divided by
// pugixml's (below 1: faster; the goal is at most 1.5). The parse benchmark
// also reports "heap_per_text_byte": the heap a parsed tree holds (nodes,
// their texts and children sequences) divided by the length of its text.
//
// Writing: both sides produce a fresh text in each iteration, as a caller
// saving a project does. Blocks of this size come from the C heap's fresh
// mappings or from reused memory depending on what was freed before, so the
// writing figures of both sides move with the heap's history.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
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

void bm_xml_stream_parse(benchmark::State& state) {
  const std::string& text = tree_text();
  double ours_total = 0;
  double pugi_total = 0;
  for (auto _ : state) {
    auto start = clock_type::now();
    memory_buffer buffer(text);
    std::istream is(&buffer);
    auto root = ulra::xml_stream::create(is, false);
    benchmark::DoNotOptimize(root.get());
    root.reset();  // freeing the tree is part of the work on both sides
    const double ours = seconds_since(start);

    start = clock_type::now();
    {
      pugi::xml_document doc;
      auto result = doc.load_buffer(text.data(), text.size());
      benchmark::DoNotOptimize(result);
    }
    const double pugi = seconds_since(start);

    state.SetIterationTime(ours);
    ours_total += ours;
    pugi_total += pugi;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["pugixml_seconds"] = pugi_total / static_cast<double>(state.iterations());
  state.counters["ratio_to_pugixml"] = ours_total / pugi_total;

  const double before = heap_in_use();
  memory_buffer buffer(text);
  std::istream is(&buffer);
  auto root = ulra::xml_stream::create(is, false);
  state.counters["heap_per_text_byte"] = (heap_in_use() - before) / static_cast<double>(text.size());
}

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
  for (auto _ : state) {
    auto start = clock_type::now();
    std::string out = root->to_string();
    const double ours = seconds_since(start);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());

    start = clock_type::now();
    string_writer writer;
    writer.out.reserve(out.size());
    doc.save(writer, "", pugi::format_raw);
    benchmark::DoNotOptimize(writer.out.data());
    const double pugi = seconds_since(start);

    state.SetIterationTime(ours);
    ours_total += ours;
    pugi_total += pugi;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["pugixml_seconds"] = pugi_total / static_cast<double>(state.iterations());
  state.counters["ratio_to_pugixml"] = ours_total / pugi_total;
}

}  // namespace

BENCHMARK(bm_xml_stream_parse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bm_xml_stream_write)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
