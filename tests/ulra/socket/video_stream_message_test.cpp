// The video stream's texts and frame packets, the JPEG carrier and the
// stream record: byte layouts, the hostile-input limits and reassembly.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ulra/socket/video_stream.h"
#include "ulra/socket/video_stream_message.h"

namespace ulra::socket {
namespace {

rgb_picture gradient(std::int32_t w, std::int32_t h) {
  rgb_picture p(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* px = p.data() + (y * w + x) * 3;
      px[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
      px[2] = 128;
    }
  return p;
}

double mean_abs_diff(const rgb_picture& a, const rgb_picture& b) {
  double sum = 0;
  for (std::int32_t i = 0; i < a.data_size(); ++i) sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
  return sum / a.data_size();
}

TEST(VideoStreamMessages, KeyTextListAndRequestRoundTrip) {
  const std::string long_name(300, 'n');
  EXPECT_EQ(video_stream_key_text("cam", 640, 0), "<s>cam</s><w>640</w>");
  EXPECT_EQ(video_stream_key_text("cam", 640, 360), "<s>cam</s><w>640</w><h>360</h>");

  const std::string list = build_video_stream_list({{"a", 5888}, {long_name, 5889}});
  EXPECT_EQ(list.substr(0, 40), "<video_streams><s>a</s><id>5888</id><s>n");
  const auto entries = parse_video_stream_list(list);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].name, long_name);
  EXPECT_EQ((*entries)[1].id, 5889);

  const auto no_ids = parse_video_stream_list("<video_streams><s>x</s><s>y</s></video_streams>");
  ASSERT_TRUE(no_ids);
  ASSERT_EQ(no_ids->size(), 2u);
  EXPECT_EQ((*no_ids)[0].id, -1);

  const auto r = parse_video_stream_request("multicast " + video_stream_key_text(long_name, 640, 0));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, long_name);
  EXPECT_EQ(r->width, 640);
  EXPECT_EQ(r->height, -1);
}

TEST(VideoStreamMessages, HostileTextsAreRejected) {
  const std::string huge_name(video_stream_max_name + 1, 'x');
  std::string many = "<video_streams>";
  for (std::size_t i = 0; i <= video_stream_max_list_entries; ++i) many += "<s>s</s><id>1</id>";
  struct named_case {
    const char* what;
    std::string text;
  };
  const std::vector<named_case> lists = {
      {"empty name", "<video_streams><s></s><id>1</id>"},
      {"name too long", "<video_streams><s>" + huge_name + "</s>"},
      {"id not a number", "<video_streams><s>a</s><id>12x</id>"},
      {"id out of range", "<video_streams><s>a</s><id>99999999999</id>"},
      {"id never closed", "<video_streams><s>a</s><id>12"},
      {"too many entries", many},
  };
  for (const auto& c : lists) EXPECT_FALSE(parse_video_stream_list(c.text)) << c.what;
  EXPECT_FALSE(parse_video_stream_list("<s>a</s>")) << "not a list";

  const std::vector<named_case> requests = {
      {"no name", "multicast <w>5</w>"},
      {"empty name", "multicast <s></s>"},
      {"negative width", "multicast <s>a</s><w>-5</w>"},
      {"huge height", "multicast <s>a</s><h>100000</h>"},
      {"width text", "multicast <s>a</s><w>wide</w>"},
      {"name too long", "tcp <s>" + huge_name + "</s>"},
  };
  for (const auto& c : requests) EXPECT_FALSE(parse_video_stream_request(c.text)) << c.what;

  const std::vector<named_case> mice = {
      {"missing values", "<mouse> <s>a</s>mouse 0.5"},
      {"not finite", "<mouse> <s>a</s>mouse nan 0.5 1 1"},
      {"far outside", "<mouse> <s>a</s>mouse 1e30 0.5 1 1"},
      {"bad flag", "<mouse> <s>a</s>mouse 0.5 0.5 2 1"},
      {"junk number", "<mouse> <s>a</s>mouse 0.5x 0.5 1 1"},
  };
  for (const auto& c : mice) EXPECT_FALSE(parse_video_stream_mouse_message(c.text)) << c.what;
}

TEST(VideoStreamMessages, MouseMessageRoundTrip) {
  const std::string text = build_video_stream_mouse_message("desk", {0.25f, 0.75f, true, false});
  EXPECT_EQ(text, "<mouse> <s>desk</s>mouse 0.25 0.75 1 0");
  const auto m = parse_video_stream_mouse_message(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "desk");
  EXPECT_FLOAT_EQ(m->event.x, 0.25f);
  EXPECT_TRUE(m->event.b1);
  EXPECT_FALSE(m->event.b2);
}

TEST(VideoStreamPackets, HeaderIsBigEndianAndIdKeepsLow16Bits) {
  std::uint8_t buffer[24];
  write_video_stream_header({video_stream_wire_id(70000), 1024, 65, 129952, 7}, buffer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "<sgrabber>");
  EXPECT_EQ(buffer[10], 4464 >> 8);
  EXPECT_EQ(buffer[11], 4464 & 0xFF);
  EXPECT_EQ(buffer[12], 0x04);
  EXPECT_EQ(buffer[13], 0x00);
  const auto h = read_video_stream_header(std::string_view(reinterpret_cast<char*>(buffer), 24));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->id, 4464);
  EXPECT_EQ(h->offset, 129952u);
  EXPECT_EQ(h->frame, 7);
  EXPECT_FALSE(read_video_stream_header(std::string_view(reinterpret_cast<char*>(buffer), 23)));
}

TEST(VideoStreamPackets, CarrierIsCutAtFixedOffsets) {
  std::vector<std::uint8_t> carrier(65 * 3072, 1);
  std::vector<std::uint8_t> buffer(video_stream_max_packet);
  std::vector<std::pair<std::uint32_t, int>> sent;
  const int packets = cut_video_stream_packets(carrier.data(), carrier.size(), 9, 65, 3, buffer.data(),
                                               [&](const std::uint8_t* data, int length) {
                                                 const auto h = read_video_stream_header(
                                                     std::string_view(reinterpret_cast<const char*>(data), 24));
                                                 sent.emplace_back(h->offset, length - 24);
                                                 return length;
                                               });
  EXPECT_EQ(packets, 4);
  const std::vector<std::pair<std::uint32_t, int>> expected = {{0, 64976}, {64976, 64976}, {129952, 64976},
                                                               {194928, 4752}};
  EXPECT_EQ(sent, expected);
  // A failed send drops the rest of the picture instead of retrying.
  EXPECT_EQ(cut_video_stream_packets(carrier.data(), carrier.size(), 9, 65, 3, buffer.data(),
                                     [](const std::uint8_t*, int) { return -1; }),
            0);
}

TEST(VideoStreamJpeg, CarrierHoldsTheJpegAndDecodesWithinTolerance) {
  const rgb_picture source = gradient(320, 180);
  rgb_picture carrier;
  const int bytes = compress_jpg(carrier, source, 90);
  ASSERT_GT(bytes, 0);
  EXPECT_EQ(carrier.width(), 1024);
  EXPECT_EQ(carrier.height(), bytes / 3072 + 1);
  EXPECT_EQ(carrier.data()[bytes], 0);
  rgb_picture decoded;
  ASSERT_TRUE(decompress_jpg(carrier, decoded));
  ASSERT_EQ(decoded.width(), 320);
  ASSERT_EQ(decoded.height(), 180);
  EXPECT_LT(mean_abs_diff(source, decoded), 3.0);

  rgb_picture untouched = gradient(2, 2);
  const std::uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 1, 2, 3};
  EXPECT_FALSE(decompress_jpg(junk, sizeof junk, untouched));
  EXPECT_EQ(untouched.width(), 2);
}

TEST(VideoStreamRecord, RequestsKeepTheLast30AndSizesApart) {
  video_stream s("cam");
  for (int i = 1; i <= 31; ++i) s.request(i, i);
  EXPECT_EQ(s.requests_.size(), 30u);
  EXPECT_EQ(s.requests_.front(), std::make_pair(2, 2));
  EXPECT_EQ(s.width_, 31);
  s.request(0, 480);
  EXPECT_EQ(s.width_, 31);
  EXPECT_EQ(s.height_, 480);
  EXPECT_EQ(s.requests_.size(), 30u);
  EXPECT_GT(s.request_time_, 0);
  s.set_region(10, 20, 300, 200);
  EXPECT_DOUBLE_EQ(s.quad_.get_vertex(3).x() - s.quad_.get_vertex(0).x(), 300.0);
}

TEST(VideoStreamRecord, SetPicDataAndCopyPicture) {
  test::report_capture capture;
  video_stream s("cam");
  s.set_pic_data(4, 4, nullptr);
  EXPECT_GT(s.picture_time_, 0);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"bytes != nullptr"});

  const rgb_picture src = gradient(1280, 720);
  s.set_pic_data(1280, 720, src.data());
  const std::uint8_t* storage = s.picture_.data();
  s.set_pic_data(1280, 720, src.data());
  EXPECT_EQ(s.picture_.data(), storage) << "same size reuses the storage";

  s.request(640, 360);
  rgb_picture big(1920, 1080), small(320, 240);
  s.copy_picture(big);
  EXPECT_EQ(big.width(), 640);
  EXPECT_EQ(big.height(), 360);
  s.copy_picture(small);
  EXPECT_EQ(small.width(), 1280);
}

// Feeds packets of a carrier to a record; returns when it completed.
struct packet_feed {
  std::vector<std::uint8_t> carrier;
  std::int32_t rows;
  explicit packet_feed(std::int32_t r) : carrier(std::size_t(r) * 3072), rows(r) {
    for (std::size_t i = 0; i < carrier.size(); ++i) carrier[i] = std::uint8_t(i * 7);
  }
  bool feed(video_stream& s, std::size_t index, std::int32_t frame, std::size_t cut = 0) {
    const std::size_t offset = index * video_stream_max_payload;
    const std::size_t n = std::min(video_stream_max_payload, carrier.size() - offset) - cut;
    return s.add_packet({1, 1024, std::uint16_t(rows), std::uint32_t(offset), frame}, carrier.data() + offset, n);
  }
};

TEST(VideoStreamRecord, FrameCompletesOnlyWhenEveryPacketArrived) {
  packet_feed f(65);  // four packets
  video_stream s("cam");
  s.id_ = 1;
  EXPECT_FALSE(f.feed(s, 0, 7));
  EXPECT_FALSE(f.feed(s, 0, 7)) << "a repeated packet counts once";
  EXPECT_FALSE(f.feed(s, 1, 7));
  EXPECT_FALSE(f.feed(s, 2, 7));
  EXPECT_FALSE(f.feed(s, 1, 8)) << "a new frame number starts over";
  EXPECT_FALSE(f.feed(s, 3, 7)) << "frame 7 restarts the count again";
  EXPECT_FALSE(f.feed(s, 0, 7));
  EXPECT_FALSE(f.feed(s, 1, 7));
  EXPECT_FALSE(f.feed(s, 2, 7, 1)) << "a truncated packet does not count";
  EXPECT_TRUE(f.feed(s, 2, 7));
  EXPECT_EQ(std::memcmp(s.carrier_.data(), f.carrier.data(), f.carrier.size()), 0);

  // Extreme frame numbers from the wire are plain labels.
  packet_feed one(2);
  video_stream t("cam");
  EXPECT_TRUE(one.feed(t, 0, std::numeric_limits<std::int32_t>::min()));
  EXPECT_TRUE(one.feed(t, 0, std::numeric_limits<std::int32_t>::max()));
}

TEST(VideoStreamRecord, HostileHeadersAllocateNothing) {
  video_stream s("cam");
  std::uint8_t payload[16] = {};
  const std::vector<video_stream_packet_header> hostile = {
      {1, 1023, 2, 0, 1},                                                  // carrier not 1024 wide
      {1, 1024, 0, 0, 1},                                                  // no rows
      {1, 1024, 65535, 0, 1},                                              // above the row limit
      {1, 1024, 2, 6144, 1},                                               // offset past the end
      {1, 1024, 30, 100, 1},                                               // offset off the packet grid
  };
  for (const auto& h : hostile) {
    EXPECT_FALSE(s.add_packet(h, payload, sizeof payload));
    EXPECT_EQ(s.carrier_.data(), nullptr);
  }
}

}  // namespace
}  // namespace ulra::socket
