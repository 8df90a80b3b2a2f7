/*
 * Initializes the application, sets its window title and returns newly made start-up resources
 * that the caller then owns.
 */
#include "client/client_start.h"

#include "controls/startup_resources.h"
#include "platform/ui/application.h"

std::unique_ptr<TStartupResources> StartClient(TApplication& Application) {
  Application.Initialize();
  Application.SetTitle("Quillon Client");
  return std::make_unique<TStartupResources>();
}
