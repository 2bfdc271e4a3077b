// Build step of the desktop program: turns the front-end files into a C++ source holding their
// Brotli streams, sorted by key, and the SHA-256 sources of the scripts and of the pages'
// inline scripts and styles.
//
//   asset_pack <out.cpp> <function name> <root folder> <relative file>...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {

struct Packed {
  std::string key;
  std::string plain;
  std::string brotli;
};

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string lf_form(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// "'sha256-" + Base64 of the digest of the LF form + "'".
std::string hash_source(const std::string& text) {
  std::string lf = lf_form(text);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(lf.data()), lf.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'";
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The contents of every <tag ...>...</tag> whose opening tag carries no src attribute.
std::vector<std::string> inline_blocks(const std::string& html, const std::string& tag) {
  std::vector<std::string> out;
  std::string low = lower(html);
  std::size_t at = 0;
  while ((at = low.find("<" + tag, at)) != std::string::npos) {
    std::size_t after = at + 1 + tag.size();
    if (after < low.size() && low[after] != '>' && low[after] != ' ' && low[after] != '\t' &&
        low[after] != '\n' && low[after] != '\r') {
      at = after;
      continue;
    }
    std::size_t open_end = low.find('>', after);
    if (open_end == std::string::npos) break;
    std::string open = low.substr(at, open_end - at);
    std::size_t close = low.find("</" + tag, open_end);
    if (close == std::string::npos) break;
    if (open.find(" src") == std::string::npos)
      out.push_back(html.substr(open_end + 1, close - open_end - 1));
    at = close;
  }
  return out;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: asset_pack <out.cpp> <function> <root> <file>...\n";
    return 2;
  }
  const std::string out_path = argv[1], function = argv[2], root = argv[3];
  std::vector<Packed> files;
  for (int i = 4; i < argc; ++i) {
    std::string rel = argv[i];
    std::replace(rel.begin(), rel.end(), '\\', '/');
    bool ok = false;
    Packed p{"/" + rel, read_file(root + "/" + rel, ok), {}};
    if (!ok) {
      std::cerr << "asset_pack: cannot read " << root << "/" << rel << "\n";
      return 1;
    }
    std::size_t cap = BrotliEncoderMaxCompressedSize(p.plain.size());
    if (cap == 0) cap = p.plain.size() + 1024;
    p.brotli.resize(cap);
    std::size_t size = cap;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               p.plain.size(), reinterpret_cast<const uint8_t*>(p.plain.data()),
                               &size, reinterpret_cast<uint8_t*>(p.brotli.data()))) {
      std::cerr << "asset_pack: cannot compress " << rel << "\n";
      return 1;
    }
    p.brotli.resize(size);
    files.push_back(std::move(p));
  }
  std::sort(files.begin(), files.end(), [](const Packed& a, const Packed& b) { return a.key < b.key; });

  std::ostringstream o;
  o << "// Written by the build step from the front-end files; do not edit.\n"
    << "#include \"app/shell/asset_data.h\"\n\nnamespace vellumar::app {\nnamespace {\n\n";
  std::vector<std::string> scripts;
  struct Page { std::string key; std::vector<std::pair<std::string, std::string>> hashes; };
  std::vector<Page> pages;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Packed& p = files[i];
    o << "const unsigned char file" << i << "[] = {";
    for (std::size_t b = 0; b < p.brotli.size(); ++b) {
      if (b % 24 == 0) o << "\n";
      o << static_cast<unsigned>(static_cast<unsigned char>(p.brotli[b])) << ",";
    }
    o << "};\n";
    std::string low = lower(p.key);
    if (ends_with(low, ".js") || ends_with(low, ".mjs")) scripts.push_back(hash_source(p.plain));
    if (ends_with(low, ".html")) {
      Page page{p.key, {}};
      for (const auto& s : inline_blocks(p.plain, "script")) page.hashes.push_back({"script", hash_source(s)});
      for (const auto& s : inline_blocks(p.plain, "style")) page.hashes.push_back({"style", hash_source(s)});
      pages.push_back(std::move(page));
    }
  }
  if (!files.empty()) {
    o << "\nconst AssetEntry files[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
      o << "  {" << c_string(files[i].key) << ", {file" << i << ", sizeof file" << i << "}, "
        << files[i].plain.size() << "},\n";
    o << "};\n";
  }
  if (!scripts.empty()) {
    o << "\nconst std::string_view scripts[] = {\n";
    for (const auto& s : scripts) o << "  " << c_string(s) << ",\n";
    o << "};\n";
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].hashes.empty()) continue;
    o << "\nconst InlineHash page" << i << "[] = {\n";
    for (const auto& [kind, source] : pages[i].hashes)
      o << "  {" << c_string(kind) << ", " << c_string(source) << "},\n";
    o << "};\n";
  }
  if (!pages.empty()) {
    o << "\nconst PageHashes pages[] = {\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
      o << "  {" << c_string(pages[i].key) << ", ";
      if (pages[i].hashes.empty()) o << "{}";
      else o << "{page" << i << "}";
      o << "},\n";
    }
    o << "};\n";
  }
  o << "\n}  // namespace\n\nconst AssetData& " << function << "() {\n"
    << "  static const AssetData data{" << (files.empty() ? "{}" : "files") << ", "
    << (scripts.empty() ? "{}" : "scripts") << ", " << (pages.empty() ? "{}" : "pages") << "};\n"
    << "  return data;\n}\n\n}  // namespace vellumar::app\n";

  std::string text = o.str();
  bool same = false;
  std::string old = read_file(out_path, same);
  if (same && old == text) return 0;
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}
