#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/TChannelChoice.h"

// Answers the channel question from a script and records each question; installs itself for its
// lifetime. Without a scripted answer the channel is left as it was.
class ScriptedChannelChoice : public TChannelChoice {
 public:
  enum Button { Left = 0, Right = 1 };
  struct Question {
    std::string sFileName;
    Button eDefault;  // the channel not used last time: Left after Right, Right otherwise
  };

  ScriptedChannelChoice() : m_pPrevious(SetChannelChoice(this)) {}
  ~ScriptedChannelChoice() override { SetChannelChoice(m_pPrevious); }
  ScriptedChannelChoice(const ScriptedChannelChoice&) = delete;
  ScriptedChannelChoice& operator=(const ScriptedChannelChoice&) = delete;

  void Answer(Button eButton) { m_Answers.push_back(eButton); }

  void Execute(const std::string& sFileName, int* pChannel) override {
    m_Questions.push_back({sFileName, *pChannel != 0 ? Left : Right});
    if (!m_Answers.empty()) {
      *pChannel = m_Answers.front();
      m_Answers.pop_front();
    }
  }

  // The question of a file of more than two channels: answered by channel number from the same script
  // (Left is 0, Right 1, or any number given to AnswerChannel).
  void AnswerChannel(int iChannel) { m_Answers.push_back(iChannel); }
  void ExecuteOf(const std::string& sFileName, int nChannels, int* pChannel) override {
    m_ManyQuestions.push_back({sFileName, nChannels, *pChannel});
    if (!m_Answers.empty()) {
      *pChannel = m_Answers.front();
      m_Answers.pop_front();
    }
  }

  struct ManyQuestion {
    std::string sFileName;
    int nChannels;
    int iOffered;  // the channel offered first
  };

  std::vector<Question> m_Questions;
  std::vector<ManyQuestion> m_ManyQuestions;

 private:
  std::deque<int> m_Answers;
  TChannelChoice* m_pPrevious;
};
