/*
 * Holds the pointer to the message box service in use and the default one that answers without
 * showing a dialog. Callers go through CurrentMessageBox, which falls back to the default while no
 * service is installed.
 */
#include "platform/message_box.h"

namespace vistrel {

namespace {

MessageBoxService* installed = nullptr;

} // namespace

std::vector<int16_t> MessageButtonsOf(uint16_t buttons)
{
    std::vector<int16_t> ids;
    for (int bit = 0; bit < 10; ++bit)
        if (buttons & (1u << bit))
            ids.push_back(kMessageButtonIds[bit]);
    return ids;
}

// With buttons 6 (bits 1 and 2) the set is idYes, idNo; an answer of idOk is not offered, so idYes
// is returned.
int16_t ChooseOfferedButton(uint16_t buttons, int16_t answer)
{
    const std::vector<int16_t> ids = MessageButtonsOf(buttons);
    if (ids.empty())
        return idOk;
    for (int16_t id : ids)
        if (id == answer)
            return answer;
    return ids.front();
}

int16_t DefaultMessageBox::ShowMessageDialog(const MessageDialogRequest& request)
{
    ++dialogCount;
    lastDialog = request;
    return ChooseOfferedButton(request.buttons, answer);
}

int16_t DefaultMessageBox::ShowSimpleMessage(const SimpleMessageRequest& request)
{
    ++dialogCount;
    lastSimple = request;
    return idOk;
}

DefaultMessageBox& DefaultMessageBoxInstance()
{
    static DefaultMessageBox box;
    return box;
}

MessageBoxService& CurrentMessageBox()
{
    if (installed)
        return *installed;
    return DefaultMessageBoxInstance();
}

MessageBoxService* InstallMessageBox(MessageBoxService* service)
{
    MessageBoxService* previous = installed;
    // The service is not owned and never deleted here, so it must outlive its installation.
    installed = service;
    return previous;
}

} // namespace vistrel
