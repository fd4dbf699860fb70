// The unit link's alarm and feedback messages, shown by the alarm task, and
// the buffer their texts are composed in.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

// The unit link's messages through the alarm task (any task). The text must
// stay valid while it shows: compose it in the message buffer.
void T_GATEWAY_NAV_vSetGatewayAlarm(const char* pText);
void T_GATEWAY_NAV_vSetGatewayFeedbackMsg(const char* pText);
void T_GATEWAY_NAV_vClearGatewayFeedbackMsg(void);
void T_GATEWAY_NAV_vUI_MsgCancelled(void);
// The 257-character buffer in which callers compose a message's text.
char* T_GATEWAY_NAV_vGetGatewayMsgBuffer(void);
constexpr size_t GATEWAY_MSG_BUFFER_SIZE = 257;
