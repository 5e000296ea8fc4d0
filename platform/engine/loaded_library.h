#pragma once
// A library opened at run time and its functions looked up by name: the game loads the
// libraries with long dependency chains (libcurl, SDL2_mixer) when first needed, not at exec.
//   LoadedLibrary lib("libfoo.so.1");
//   lib.Get(api.bar, "foo_bar");  ...
//   if (!lib.ok()) return lib.problem();   // the library, or the first name it lacks
#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace vt {

class LoadedLibrary {
 public:
  // A library that opens is never closed: a half-found one may already be in use.
  explicit LoadedLibrary(const char* name) : name_(name), handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) problem_ = dlerror();
  }
  template <class Fn>
  void Get(Fn*& fn, const char* symbol) {
    fn = handle_ ? reinterpret_cast<Fn*>(dlsym(handle_, symbol)) : nullptr;
    if (!fn && problem_.empty()) problem_ = std::string(name_) + " has no " + symbol;
  }
  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

 private:
  const char* name_;
  void* handle_;
  std::string problem_;
};

}  // namespace vt
