// Folder listing and file operations on fixture trees built in a temporary
// folder, including links that point out of the tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "ulra/system/file_structure.h"
#include "ulra/system/file_utils.h"

namespace {

namespace fs = std::filesystem;
using namespace ulra::system;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct cout_capture {
  cout_capture() : previous(std::cout.rdbuf(text.rdbuf())) {}
  ~cout_capture() { std::cout.rdbuf(previous); }
  std::ostringstream text;
  std::streambuf* previous;
};

std::vector<std::string> names_of(const file_structure& node) {
  std::vector<std::string> names;
  for (const auto& c : node.get_children()) names.push_back(c->get_name());
  return names;
}

// tree/
//   B.txt, a.png, .hidden, fifo, sub/x.txt, sub/deeper/y.txt
//   out_link -> outside/ (a folder outside the tree), file_link -> outside/keep.txt
// outside/keep.txt
struct fixture_tree {
  fixture_tree() {
    write_file(tree / "B.txt", "bee");
    write_file(tree / "a.png", "png");
    write_file(tree / ".hidden", "h");
    write_file(tree / "sub" / "x.txt", "x");
    write_file(tree / "sub" / "deeper" / "y.txt", "yy");
    write_file(outside / "keep.txt", "keep me");
    ::mkfifo((tree / "fifo").c_str(), 0600);
    fs::create_directory_symlink(outside, tree / "out_link");
    fs::create_symlink(outside / "keep.txt", tree / "file_link");
  }
  ulra::test::temp_folder folder{"kaveli_tree_"};
  fs::path tree = folder / "tree";
  fs::path outside = folder / "outside";
};

TEST(file_structure, lists_one_level_in_name_order_without_hidden_or_system_entries) {
  fixture_tree f;
  auto root = std::make_shared<file_structure>();
  file_structure::list_folder(root, f.tree.string(), 1, kind_files_and_folders, false, false);
  EXPECT_EQ(names_of(*root), (std::vector<std::string>{"a.png", "B.txt", "file_link", "out_link", "sub"}));
  const auto sub = root->get_children()[4];
  EXPECT_TRUE(sub->is_folder());
  EXPECT_EQ(sub->get_type_name(), "File folder");
  EXPECT_EQ(sub->get_full_path(), (f.tree / "sub").string());
  EXPECT_EQ(sub->num_children(), 0u);  // depth 1
  const auto png = root->get_children()[0];
  EXPECT_EQ(png->get_path(), f.tree.string());
  EXPECT_EQ(png->get_full_path(), (f.tree / "a.png").string());
  EXPECT_EQ(png->get_size(), 3u);
  EXPECT_EQ(png->get_type_name(), "PNG File");
  EXPECT_GT(png->get_last_write_time(), 116444736000000000ull);  // after 1970

  auto with_hidden = std::make_shared<file_structure>();
  file_structure::list_folder(with_hidden, f.tree.string(), 1, kind_files, false, true);
  EXPECT_EQ(names_of(*with_hidden), (std::vector<std::string>{".hidden", "a.png", "B.txt", "file_link"}));
}

TEST(file_structure, nested_and_flattened_listings_never_enter_a_linked_folder) {
  fixture_tree f;
  auto nested = std::make_shared<file_structure>();
  file_structure::list_folder(nested, f.tree.string(), -1, kind_files_and_folders, false, false);
  EXPECT_EQ(nested->count_entries(), 8);  // 5 top entries, x.txt, deeper, y.txt
  EXPECT_EQ(nested->count_folders(), 3u);  // out_link (not entered), sub, deeper
  const auto link = nested->get_children()[3];
  EXPECT_EQ(link->get_name(), "out_link");
  EXPECT_EQ(link->num_children(), 0u);

  auto flat = std::make_shared<file_structure>();
  file_structure::list_folder(flat, (f.tree / "sub").string(), -1, kind_files_and_folders, true, false);
  // Each folder follows its own contents and has no children.
  EXPECT_EQ(names_of(*flat), (std::vector<std::string>{"y.txt", "deeper", "x.txt"}));
  EXPECT_EQ(flat->get_children()[0]->get_path(), (f.tree / "sub" / "deeper").string());
  EXPECT_EQ(flat->get_children()[1]->num_children(), 0u);
}

TEST(file_structure, missing_folder_prints_once_into_an_empty_tree) {
  cout_capture out;
  auto empty = std::make_shared<file_structure>();
  file_structure::list_folder(empty, "/no/such/folder", 1, kind_files_and_folders, false, false);
  EXPECT_EQ(out.text.str(), "No files found\n");
  EXPECT_EQ(empty->num_children(), 0u);
  auto filled = std::make_shared<file_structure>();
  filled->add_child(std::make_shared<file_structure>());
  file_structure::list_folder(filled, "/no/such/folder", 1, kind_files_and_folders, false, false);
  file_structure::pointer none;
  file_structure::list_folder(none, "/no/such/folder", 1, kind_files_and_folders, false, false);
  file_structure::list_folder(empty, "/no/such/folder", 0, kind_files_and_folders, false, false);
  EXPECT_EQ(out.text.str(), "No files found\n");
}

TEST(file_structure, tree_operations) {
  auto root = std::make_shared<file_structure>();
  auto a = std::make_shared<file_structure>("a", "/a", true, 0, 0, "File folder", 0, 0);
  auto b = std::make_shared<file_structure>("b", "/b", true, 0, 0, "File folder", 0, 0);
  auto grandchild = std::make_shared<file_structure>("g.txt", "/a", false, 0, 0, "file", 5, 0);
  a->add_child(grandchild);
  root->add_child(a);
  root->add_child(nullptr);
  root->insert_child(b, 1);       // one past the last: appends
  root->insert_child(b, 5);       // beyond: nothing
  root->insert_child(nullptr, 0);  // never added
  EXPECT_EQ(names_of(*root), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(root->find_by_id(grandchild->get_id()), grandchild);
  EXPECT_EQ(root->find_by_id(-5), nullptr);
  EXPECT_EQ(grandchild->get_full_path(), "/a/g.txt");
  EXPECT_GT(b->get_id(), a->get_id());
  root->remove_child(a);
  EXPECT_EQ(names_of(*root), (std::vector<std::string>{"b"}));
}

TEST(file_structure, size_texts) {
  struct size_case {
    std::uint64_t size;
    const char* text;
  };
  const size_case cases[] = {{500, "0.5 kB"},
                             {1048576, "1024.0 kB"},
                             {1572864, "1.5 MB"},
                             {std::uint64_t{3} << 40, "3.0 TB"},
                             {std::uint64_t{2048} << 40, "2048.0 TB"}};
  for (const auto& c : cases) {
    file_structure node("f", "/", false, 0, 0, "file", c.size, 0);
    EXPECT_EQ(node.get_size_text(), c.text) << c.size;
  }
}

TEST(file_structure, path_queries) {
  fixture_tree f;
  file_structure node;
  ASSERT_TRUE(get_path_structure((f.tree / "sub" / "x.txt").string(), node));
  EXPECT_EQ(node.get_name(), "x.txt");
  EXPECT_EQ(node.get_path(), (f.tree / "sub").string());
  EXPECT_EQ(node.get_type_name(), "file");
  EXPECT_FALSE(node.is_folder());
  ASSERT_TRUE(get_path_structure((f.tree / "sub").string(), node));
  EXPECT_TRUE(node.is_folder());
  EXPECT_EQ(node.get_name(), "sub");
  EXPECT_FALSE(get_folder_structure((f.tree / "sub").string() + "/", node));
  EXPECT_FALSE(get_path_structure((f.tree / "missing").string(), node));
  EXPECT_EQ(get_file_size((f.tree / "sub" / "deeper" / "y.txt").string()), 2u);
  EXPECT_EQ(get_file_size((f.tree / "missing").string()), 0u);
  EXPECT_EQ(get_creation_date((f.tree / "missing").string()), ulra::timing::date_time());
  EXPECT_GT(get_last_write_date((f.tree / "B.txt").string()).year(), 2000);

  EXPECT_FALSE(is_folder_empty((f.tree / "sub").string()));
  fs::create_directory(f.tree / "empty");
  write_file(f.tree / "only_hidden" / ".x", "");
  EXPECT_TRUE(is_folder_empty((f.tree / "empty").string()));
  EXPECT_TRUE(is_folder_empty((f.tree / "only_hidden").string()));
  EXPECT_FALSE(is_folder_empty((f.tree / "missing").string()));
}

TEST(file_utils, make_directory_results) {
  ulra::test::temp_folder folder("kaveli_mkdir_");
  const std::string x = (folder / "x").string();
  EXPECT_EQ(make_directory(x).code, 0);
  const auto again = make_directory(x);
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.message, "make directory for path " + x + " failed path already exists");
  const auto missing = make_directory((folder / "missing" / "x").string());
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.message, "make directory for path " + (folder / "missing" / "x").string() + " failed path not found");
  const auto empty = make_directory("");
  EXPECT_EQ(empty.code, 2);
  EXPECT_EQ(empty.message, "make_directory : empty path");

  const std::string deep = (folder / "x" / "b" / "c").string();
  const auto made = make_directory(deep, true);
  EXPECT_EQ(made.code, 0) << made.message;
  EXPECT_TRUE(fs::is_directory(deep));
  const auto existing = make_directory(deep, true);
  EXPECT_EQ(existing.code, 0);
  EXPECT_EQ(existing.message, "");
  write_file(folder / "file", "");
  EXPECT_EQ(make_directory((folder / "file" / "sub").string(), true).code, 2);
}

TEST(file_utils, split_path_cases) {
  EXPECT_EQ(split_path("C:\\media\\clips\\"), (std::vector<std::string>{"C:", "media", "clips"}));
  EXPECT_EQ(split_path("/data/x"), (std::vector<std::string>{"/", "data", "x"}));
  EXPECT_EQ(split_path("a\\\\b//c\\"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(split_path("").empty());
}

TEST(file_utils, copy_directory_copies_links_as_links_and_never_reads_through_them) {
  fixture_tree f;
  fs::remove(f.tree / "fifo");
  const fs::path copy = f.folder / "copy";
  EXPECT_TRUE(copy_directory(f.tree.string(), copy.string()));
  EXPECT_EQ(read_file(copy / "sub" / "deeper" / "y.txt"), "yy");
  EXPECT_EQ(read_file(copy / ".hidden"), "h");
  EXPECT_TRUE(fs::is_symlink(copy / "out_link"));
  EXPECT_EQ(fs::read_symlink(copy / "out_link"), f.outside);
  EXPECT_TRUE(fs::is_symlink(copy / "file_link"));
  // Into an existing destination everything is copied again but the result is false.
  EXPECT_FALSE(copy_directory((f.tree / "sub").string(), copy.string()));
  EXPECT_EQ(read_file(copy / "x.txt"), "x");
}

TEST(file_utils, copy_directory_reports_a_fifo_instead_of_blocking_on_it) {
  fixture_tree f;
  EXPECT_FALSE(copy_directory(f.tree.string(), (f.folder / "copy").string()));
  EXPECT_EQ(read_file(f.folder / "copy" / "B.txt"), "bee");
}

TEST(file_utils, remove_directory_removes_links_not_what_they_point_to) {
  fixture_tree f;
  EXPECT_TRUE(remove_directory(f.tree.string(), true));
  EXPECT_FALSE(fs::exists(f.tree));
  EXPECT_EQ(read_file(f.outside / "keep.txt"), "keep me");
  // A link given as the folder is removed as a link.
  fs::create_directory_symlink(f.outside, f.folder / "link");
  EXPECT_TRUE(remove_directory((f.folder / "link").string(), true));
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.folder / "link")));
  EXPECT_EQ(read_file(f.outside / "keep.txt"), "keep me");
  // Missing: nothing to remove.
  EXPECT_TRUE(remove_directory((f.folder / "missing").string(), true));
  // Not empty without the flag.
  EXPECT_FALSE(remove_directory(f.outside.string(), false));
}

TEST(file_utils, remove_directory_refuses_the_empty_path_and_the_root) {
  for (const char* path : {"", "/", "//", "/.", "/tmp/..", "/./"}) {
    EXPECT_FALSE(remove_directory(path, true)) << path;
    EXPECT_FALSE(remove_directory(path, false)) << path;
  }
  EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(file_utils, remove_directory_reports_a_folder_it_cannot_read) {
  // Root reads every folder: the child drops to the unprivileged user first.
  const auto outcome = ulra::test::run_in_child([] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    char base[] = "/tmp/kaveli_rm_XXXXXX";
    if (!::mkdtemp(base)) return 11;
    const fs::path locked = fs::path(base) / "locked";
    write_file(locked / "f", "x");
    fs::permissions(locked, fs::perms::none);
    const bool removed = remove_directory(locked.string(), true);
    fs::permissions(locked, fs::perms::owner_all);
    fs::remove_all(base);
    return removed ? 1 : 0;
  });
  EXPECT_TRUE(outcome.exited(0)) << "exit code " << outcome.exit_code;
}

TEST(file_utils, copy_and_move_files) {
  ulra::test::temp_folder folder("kaveli_copy_");
  write_file(folder / "a.bin", "alpha");
  EXPECT_TRUE(copy_file((folder / "a.bin").string(), (folder / "new" / "b.bin").string()));
  EXPECT_EQ(read_file(folder / "new" / "b.bin"), "alpha");
  EXPECT_FALSE(copy_file((folder / "missing").string(), (folder / "c.bin").string()));
  EXPECT_FALSE(fs::exists(folder / "c.bin"));
  // A file onto itself is refused and kept.
  EXPECT_FALSE(move_file((folder / "a.bin").string(), (folder / "a.bin").string()));
  EXPECT_EQ(read_file(folder / "a.bin"), "alpha");

  // Onto an existing destination: the destination is replaced, the source gone.
  write_file(folder / "dest.bin", "old");
  EXPECT_TRUE(move_file((folder / "a.bin").string(), (folder / "dest.bin").string()));
  EXPECT_EQ(read_file(folder / "dest.bin"), "alpha");
  EXPECT_FALSE(fs::exists(folder / "a.bin"));

  // rename_file never replaces.
  write_file(folder / "r1", "1");
  write_file(folder / "r2", "2");
  EXPECT_FALSE(rename_file((folder / "r1").string(), (folder / "r2").string()));
  EXPECT_EQ(read_file(folder / "r2"), "2");
  EXPECT_TRUE(rename_file((folder / "r1").string(), (folder / "r3").string()));
  EXPECT_TRUE(remove_file((folder / "r3").string()));
  EXPECT_FALSE(remove_file((folder / "r3").string()));
  // Only complete copies land: no temporary is left beside the destination.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"dest.bin", "new", "r2"}));
}

TEST(file_utils, move_folder_contents_flattens_and_moves_links_themselves) {
  fixture_tree f;
  const fs::path dest = f.folder / "dest";
  fs::create_directory(dest);
  fs::remove(f.tree / "fifo");
  EXPECT_TRUE(move_folder_contents(f.tree.string(), dest.string()));
  for (const char* name : {"B.txt", "a.png", "x.txt", "y.txt"}) EXPECT_TRUE(fs::is_regular_file(dest / name)) << name;
  EXPECT_TRUE(fs::is_directory(dest / "sub"));
  EXPECT_TRUE(fs::is_directory(dest / "deeper"));
  EXPECT_TRUE(fs::is_symlink(dest / "out_link"));
  EXPECT_TRUE(fs::is_symlink(dest / "file_link"));
  EXPECT_EQ(read_file(f.outside / "keep.txt"), "keep me");
  EXPECT_TRUE(fs::exists(f.tree / ".hidden"));  // hidden entries are not listed, so they stay
}

TEST(file_utils, find_file_recursive_cases) {
  fixture_tree f;
  fs::create_directories(f.tree / "sub" / "NVIDIA_VFX_SDK");
  const std::string found = find_file_recursive(f.tree.string(), "nvidia_vfx_sdk", 11, true, true);
  EXPECT_EQ(found, (f.tree / "sub" / "NVIDIA_VFX_SDK").string());
  EXPECT_EQ(find_file_recursive(f.tree.string(), "nvidia_vfx_sdk", 11, true, false), "");
  EXPECT_EQ(find_file_recursive(f.tree.string(), "NVIDIA_VFX_SDK", 9, true, false), "");  // files only
  EXPECT_EQ(find_file_recursive(f.tree.string(), "keep.txt", 9, false, false), "");      // not through the link
  EXPECT_EQ(find_file_recursive(f.tree.string(), "keep.txt", 9, true, false), (f.tree / "out_link" / "keep.txt").string());
  EXPECT_EQ(find_file_recursive((f.tree / "missing").string(), "x", 11, true, true), "");
  EXPECT_EQ(find_file_recursive((f.tree / "B.txt").string(), "x", 11, true, true), "");
  // A link cycle ends the walk instead of looping.
  fs::create_directory_symlink(f.tree, f.tree / "sub" / "loop");
  EXPECT_EQ(find_file_recursive(f.tree.string(), "nothing_here", 11, true, false), "");
}

}  // namespace
