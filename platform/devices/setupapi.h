// Device installation: the device setup calls and the driver update, over the store's devices.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <newdev.h>
#include <setupapi.h>
#else

#include "platform/win32.h"

extern "C" {

// Opens a device information set over the store's devices. The set is walked with
// SetupDiEnumDeviceInfo and released with SetupDiDestroyDeviceInfoList.
HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags);
// MemberIndex counts from 0, and a caller walks the set by raising it until the call returns
// FALSE.
BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
// As with the other A getters, a buffer that is too small gives FALSE, with the size needed put in
// RequiredSize.
BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, PSTR DeviceInstanceId,
                                        DWORD DeviceInstanceIdSize, PDWORD RequiredSize);
// The PropertyRegDataType value tells how to read the bytes placed in PropertyBuffer, for example
// a single string or a list of strings.
BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize);
BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData);
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

// Copies an INF into the inf folder of the Windows directory under an oemN.inf name, which
// DestinationInfFileName receives.
BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                             DWORD CopyStyle, PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                             PDWORD RequiredSize, PSTR* DestinationInfFileNameComponent);

// bRebootRequired, when not null, receives whether a restart is needed to finish the update.
BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND hwndParent, LPCSTR HardwareId, LPCSTR FullInfPath,
                                               DWORD InstallFlags, PBOOL bRebootRequired);
}

#endif
