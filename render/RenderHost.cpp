/*
 * Answers host queries through an installed provider, else through the toolkit's hook.
 */
#include "render/RenderHost.h"

#include "render/RenderHooks.h"

namespace {

CRenderHostInfo MainWindowHost() {
  CRenderHostInfo info;
  // With no hook set, the defaults stand and exists stays false.
  if (auto describe = RenderHooks().describeRenderingHost) describe(info);
  return info;
}

CRenderHostInfo (*s_provider)() = nullptr;

}  // namespace

CRenderHostInfo GetRenderHostInfo() {
  return s_provider ? s_provider() : MainWindowHost();
}

void SetRenderHostProvider(CRenderHostInfo (*provider)()) {
  s_provider = provider;
}
