// Lets a test plug a device (the simulated Dravix adapter) into the CH375
// driver built under the chip driver's own name, which Dravix loads by that
// name: the test finds this entry in the loaded module.
#include "Ch375Device.h"

#include <memory>

extern "C" __declspec(dllexport) bool fake_ch375_install(unsigned index, const std::shared_ptr<ch375::Device>* device)
{
    return ch375::InstallDevice(index, device ? *device : nullptr);
}
