/*
 * Gives every channel question the same fixed answer; construction swaps it in and destruction
 * restores the previous one, so nested instances must end in reverse order.
 */
#include "cli/TConsoleChannelChoice.h"

TConsoleChannelChoice::TConsoleChannelChoice(int iChannel)
    : m_iChannel(iChannel), m_pPrevious(SetChannelChoice(this)) {}

TConsoleChannelChoice::~TConsoleChannelChoice() { SetChannelChoice(m_pPrevious); }

void TConsoleChannelChoice::Execute(const std::string&, int* pChannel) { *pChannel = m_iChannel; }
