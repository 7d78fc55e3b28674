hostName = "h" : objName = "o"
x = "id=" &hostName & &h01or&h02 & &o7Xor&o1
If 1 =< 2 And 2 => 1 And 1 >< 2 Then H.Echo x = Not 0, -3^2
n = 2
If n = 1 Then
 H.Echo 1
ElseIf n = 2 Then H.Echo 2
 H.Echo 3 End If
Function Twice(v) Twice = v * 2 : End Function
Sub Show : H.Echo "s" End Sub
Sub Show : H.Echo "t" End Sub
If True Then
 Function Later(v)
  Later = v + 1
 End Function
End If
Select Case n
Case 1 H.Echo "one"
Case Else H.Echo "other"
End Select
Class C
 Public Function M(a) : M = a * 10 : End Function
 Public V End Class
H.Echo (New C).M(3)
Set f = GetRef("Twice")
H.Echo (f)(21)
a = Array(Array(1, 2), Array(3, 4))
a(1)(0) = 9
Set d = CreateObject("Scripting.Dictionary")
With d
 .Add "k", 1
 y = d _
  .Count
End With
On Error Resume Next
Err.Raise 1000, "Src", "Desc"
Err.Raise &H8007000E
Execute "x = "
H.Echo Eval(Empty), DatePart("ww", #1/1/2005#, vbMonday, vbFirstFourDays)
H.Echo SetLocale("de-de"), CStr(1.5), CDbl("1,5"), CDate("2.1.2003"), FormatNumber(1234.5), GetLocale
Set (1) = Nothing
