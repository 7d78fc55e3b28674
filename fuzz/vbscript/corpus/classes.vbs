Class C
  Private m
  Public Default Property Get V(i) : V = m & i : End Property
  Public Property Let V(i, x) : m = x : End Property
  Private Sub Class_Terminate : H.Echo "t" : End Sub
End Class
Set c = New C
c(1) = "a"
H.Echo c(2)
On Error Resume Next
x = c.Nope
Dim a(2) : a(1) = c : ReDim Preserve a(4)
For Each e In a : H.Echo e : Next
H.SetArg a(1)
Function F(n) : If n > 0 Then F = F(n - 1) + 1 Else F = 0
End Function
H.Echo F(10), Eval("1+2"), Join(Split("a,b", ","), "-")
Execute "y = 5"
Sub OnConnect(WHcCall) : H.Echo WHcCall.Value, WHcCall : End Sub
