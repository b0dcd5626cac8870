// Checks the source tree's includes against its layers, and the include graph for loops.
//
// usage: layer_check RULES [ROOT]
//
// RULES is written by CMake (cmake/layers.cmake) from the layer targets:
//   root DIR                 the tree to check (ROOT on the command line takes its place)
//   search DIR               a further folder under the root to look quoted includes up in
//   loops DIR                a folder under the root whose include graph must have no loop
//   layer NAME [DEP...]      a layer and the layers it links directly
//   path NAME PATH           a folder (ending in /) or a file that belongs to the layer
//
// Every file under a layer's paths may include its own layer's files and those of the layers below
// it (the dependencies, followed through); anything else is reported as FILE:LINE with the two
// layers. For the loop check a header and its source are one module (name.h with name.cpp, or with
// name_x86_64.cpp and name_generic.cpp); a loop among modules is reported with each include on it.
// The exit status is 1 when anything is reported.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rules {
  fs::path root;
  std::vector<std::string> search;
  std::vector<std::string> loop_folders;
  std::map<std::string, std::vector<std::string>> depends;  // layer -> its direct dependencies
  std::vector<std::pair<std::string, std::string>> paths;   // path -> layer
};

struct Include {
  std::string target;  // as written
  int line = 0;
};

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<Rules> read_rules(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  Rules rules;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    if (keyword == "root" && args.size() == 1) {
      rules.root = args[0];
    } else if (keyword == "search" && args.size() == 1) {
      rules.search.push_back(args[0]);
    } else if (keyword == "loops" && args.size() == 1) {
      rules.loop_folders.push_back(args[0]);
    } else if (keyword == "layer" && !args.empty()) {
      rules.depends[args[0]].assign(args.begin() + 1, args.end());
    } else if (keyword == "path" && args.size() == 2) {
      rules.paths.emplace_back(args[1], args[0]);
    } else {
      std::cerr << file.string() << ": cannot read: " << line << "\n";
      return std::nullopt;
    }
  }
  return rules;
}

// The quoted includes of a file, with their lines.
std::vector<Include> read_includes(const fs::path& file) {
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    const std::size_t open = line.find('"', at + 7);
    if (open == std::string::npos) continue;  // <system> includes are not the tree's
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    includes.push_back({line.substr(open + 1, close - open - 1), number});
  }
  return includes;
}

class Checker {
 public:
  explicit Checker(Rules rules) : rules_(std::move(rules)) {
    for (const auto& [layer, deps] : rules_.depends) {
      for (const std::string& dep : deps) {
        if (!rules_.depends.count(dep)) problem("layer " + layer + " depends on unknown " + dep);
      }
    }
    for (const auto& [path, layer] : rules_.paths) {
      if (!rules_.depends.count(layer)) problem("path " + path + " names unknown layer " + layer);
      const fs::path full = rules_.root / path;
      if (!fs::exists(full)) continue;
      if (fs::is_directory(full)) {
        for (const auto& entry : fs::recursive_directory_iterator(full)) {
          const std::string ext = entry.path().extension().string();
          if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
            files_.insert(relative(entry.path()));
          }
        }
      } else {
        files_.insert(path);
      }
    }
  }

  void check_layers() {
    for (const std::string& file : files_) {
      const std::optional<std::string> from = layer_of(file);
      for (const Include& include : read_includes(rules_.root / file)) {
        const std::string where = file + ":" + std::to_string(include.line);
        const std::optional<std::string> target = resolve(file, include.target);
        if (!target) {
          problem(where + ": \"" + include.target + "\" is not a file of the tree");
          continue;
        }
        const std::optional<std::string> to = layer_of(*target);
        if (!to) {
          problem(where + ": includes " + *target + ", which belongs to no layer");
        } else if (*to != *from && !below(*from).count(*to)) {
          problem(where + ": includes " + *target + " of layer " + *to + ", which layer " + *from +
                  " does not depend on");
        }
      }
    }
  }

  void check_loops() {
    // The modules and their includes, each edge with the first include that makes it.
    std::map<std::string, std::map<std::string, std::string>> edges;
    for (const std::string& file : files_) {
      if (!in_loop_folder(file)) continue;
      const std::string from = module_of(file);
      edges[from];
      for (const Include& include : read_includes(rules_.root / file)) {
        const std::optional<std::string> target = resolve(file, include.target);
        if (!target || !in_loop_folder(*target)) continue;
        const std::string to = module_of(*target);
        if (to == from) continue;
        edges[from].emplace(to, file + ":" + std::to_string(include.line) + " includes " + *target);
      }
    }
    // Depth-first search; a grey module met again closes a loop, reported once per loop.
    std::map<std::string, int> colour;  // 0 white, 1 grey (on the stack), 2 black
    std::vector<std::string> stack;
    std::set<std::set<std::string>> reported;
    std::function<void(const std::string&)> visit = [&](const std::string& module) {
      colour[module] = 1;
      stack.push_back(module);
      for (const auto& [next, how] : edges[module]) {
        if (colour[next] == 1) {
          const auto begin = std::find(stack.begin(), stack.end(), next);
          const std::set<std::string> members(begin, stack.end());
          if (!reported.insert(members).second) continue;
          std::string text = "include loop:";
          for (auto it = begin; it != stack.end(); ++it) {
            const std::string& to = (it + 1 == stack.end()) ? next : *(it + 1);
            text += "\n  " + edges[*it][to];
          }
          problem(text);
        } else if (colour[next] == 0) {
          visit(next);
        }
      }
      stack.pop_back();
      colour[module] = 2;
    };
    for (const auto& [module, _] : edges) {
      if (colour[module] == 0) visit(module);
    }
  }

  int problems() const { return problems_; }

 private:
  void problem(const std::string& text) {
    std::cout << text << "\n";
    ++problems_;
  }

  std::string relative(const fs::path& path) const {
    return fs::relative(path, rules_.root).generic_string();
  }

  // The layer of the longest path that holds the file.
  std::optional<std::string> layer_of(const std::string& file) const {
    std::optional<std::string> layer;
    std::size_t longest = 0;
    for (const auto& [path, name] : rules_.paths) {
      const bool holds = path.back() == '/' ? starts_with(file, path) : file == path;
      if (holds && path.size() >= longest) {
        longest = path.size();
        layer = name;
      }
    }
    return layer;
  }

  // The layers below `layer`: its dependencies, followed through.
  std::set<std::string> below(const std::string& layer) {
    if (auto it = below_.find(layer); it != below_.end()) return it->second;
    std::set<std::string> result;
    std::vector<std::string> pending = rules_.depends[layer];
    while (!pending.empty()) {
      const std::string next = pending.back();
      pending.pop_back();
      if (!result.insert(next).second) continue;
      for (const std::string& dep : rules_.depends[next]) pending.push_back(dep);
    }
    return below_[layer] = result;
  }

  // A quoted include names a file from the root, or from a search folder.
  std::optional<std::string> resolve(const std::string& /*from*/, const std::string& target) {
    if (fs::is_regular_file(rules_.root / target)) return target;
    for (const std::string& folder : rules_.search) {
      if (fs::is_regular_file(rules_.root / folder / target)) return folder + "/" + target;
    }
    return std::nullopt;
  }

  bool in_loop_folder(const std::string& file) const {
    return std::any_of(rules_.loop_folders.begin(), rules_.loop_folders.end(),
                       [&](const std::string& folder) { return starts_with(file, folder + "/"); });
  }

  // name.h and name.cpp are module "name"; so are name_x86_64.cpp and name_generic.cpp when
  // name.h exists.
  std::string module_of(const std::string& file) const {
    const fs::path path(file);
    std::string stem = (path.parent_path() / path.stem()).generic_string();
    if (path.extension() == ".cpp") {
      for (const std::string suffix : {"_x86_64", "_generic"}) {
        if (stem.size() > suffix.size() && stem.ends_with(suffix)) {
          const std::string base = stem.substr(0, stem.size() - suffix.size());
          if (fs::exists(rules_.root / (base + ".h"))) return base;
        }
      }
    }
    return stem;
  }

  Rules rules_;
  std::set<std::string> files_;
  std::map<std::string, std::set<std::string>> below_;
  int problems_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: layer_check RULES [ROOT]\n";
    return 2;
  }
  std::optional<Rules> rules = read_rules(argv[1]);
  if (!rules) return 2;
  if (argc == 3) rules->root = argv[2];
  Checker checker(std::move(*rules));
  checker.check_layers();
  checker.check_loops();
  if (checker.problems() != 0) {
    std::cout << checker.problems() << " include rule(s) broken\n";
    return 1;
  }
  return 0;
}
